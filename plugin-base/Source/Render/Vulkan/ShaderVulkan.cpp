/*
 * Builds a Vulkan shader module from SPIR-V bytes and returns it as a Shader that holds the module
 * together with its entry point name.
 */
#include <PluginBase/Render/Vulkan/ShaderVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include <utility>

namespace ko::render {

ShaderVulkan::ShaderVulkan(UniqueDeviceChild<VkShaderModule> module, std::string entryPoint)
    : mModule(std::move(module))
    , mEntryPoint(std::move(entryPoint))
{
}

OwningPtr<Shader> CreateShaderVulkan(DeviceVulkan& device, const std::string& libraryName, ShaderType type,
                                     const void* code, uint64_t size, const std::string& entryPoint)
{
    // SPIR-V is a stream of 32-bit words, so the byte size must be a positive multiple of 4. A
    // 6-byte blob fails here, as does a null pointer or an empty entry point.
    if (!code || size == 0 || size % sizeof(uint32_t) != 0 || entryPoint.empty()) {
        KO_FAIL("Shader library \"{}\" has no SPIR-V code for shader type {} ({} bytes, entry point \"{}\")",
                libraryName, static_cast<int32_t>(type), size, entryPoint);
    }
    VkShaderModuleCreateInfo shaderModuleCI{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    shaderModuleCI.codeSize = static_cast<std::size_t>(size);
    shaderModuleCI.pCode = static_cast<const uint32_t*>(code);
    VkShaderModule shaderModule = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreateShaderModule(device.GetNativeDevice(), &shaderModuleCI, nullptr, &shaderModule),
                    "vkCreateShaderModule( mDevice.GetNativeDevice(), &shaderModuleCI, nullptr, &shaderModule)");
    // The module is paired with its device in a UniqueDeviceChild, which the returned shader holds
    // along with a copy of the entry point.
    return MakeOwningAs<Shader, ShaderVulkan>(MakeUniqueDeviceChild(device.GetNativeDevice(), shaderModule),
                                              entryPoint);
}

} // namespace ko::render
