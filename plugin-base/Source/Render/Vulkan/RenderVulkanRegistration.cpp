// Makes the Vulkan render available to Render::Create. Linked as an object into every plug-in
// module, so that the registration is there although nothing refers to it by name.
#include <PluginBase/Render/RenderFactory.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>

namespace ko::render {
namespace {

const RenderCreatorRegistration kVulkanRenderRegistration(kRenderTypeVulkan, [](uint32_t, int32_t presentationMode) {
    return MakeOwningAs<Render, RenderVulkan>(presentationMode);
});

} // namespace
} // namespace ko::render
