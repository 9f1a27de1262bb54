#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Render.h>

#include "Render/DX12/DX12TestFixture.h"
#include "Render/Vulkan/VulkanTestFixture.h"

#include <string>
#include <vector>

namespace ko::test {

// The Vulkan render on the machine's device, made through Render::Create under the validation layer.
class VulkanBackEnd {
public:
    static constexpr const char* kName = "Vulkan";
    // The implementation class names that the checked casts of this back end print.
    static constexpr const char* kBufferClass = "BufferVulkan";

    OwningPtr<render::Render> Start();
    std::vector<std::string> TakeValidationErrors() { return mErrors.Take(); }

private:
    ValidationErrors mErrors;
};

// The Direct3D 12 render on vkd3d over the same device, with the validation layer under vkd3d.
class DX12BackEnd {
public:
    static constexpr const char* kName = "DX12";
    static constexpr const char* kBufferClass = "BufferDX12";

    OwningPtr<render::Render> Start();
    std::vector<std::string> TakeValidationErrors() { return mValidation.TakeErrors(); }

private:
    Vkd3dValidation mValidation;
};

// Names the instances of the typed suites after their back end.
struct BackEndNames {
    template <typename BackEnd>
    static std::string GetName(int)
    {
        return BackEnd::kName;
    }
};

} // namespace ko::test
