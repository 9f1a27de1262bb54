#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/Shader.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

#include <cstdint>
#include <string>

namespace ko::render {

class DeviceVulkan;

// One shader module with the entry point that a pipeline stage calls.
class ShaderVulkan : public Shader {
public:
    ShaderVulkan(UniqueDeviceChild<VkShaderModule> module, std::string entryPoint);

    VkShaderModule GetModule() const { return mModule.Get(); }
    const std::string& GetEntryPoint() const { return mEntryPoint; }

private:
    UniqueDeviceChild<VkShaderModule> mModule;
    std::string mEntryPoint;
};

// A shader module over the SPIR-V code of one stage of a library. Refuses, before any Vulkan call, a
// stage without an entry point or whose code is empty or not a whole number of 32-bit words.
OwningPtr<Shader> CreateShaderVulkan(DeviceVulkan& device, const std::string& libraryName, ShaderType type,
                                     const void* code, uint64_t size, const std::string& entryPoint);

} // namespace ko::render
