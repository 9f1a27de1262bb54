#pragma once

#include <PluginBase/Exception.h>

#include <volk.h>

#include <string>
#include <string_view>

namespace ko::render {

// "VK_NAME: description" for the results the back end expects, otherwise
// "Unknown VkResult code: " and the signed value.
std::string VkResultToString(VkResult result);

// "Failed to call Vulkan function (<result text>): <call text>".
std::string FormatVulkanCallError(std::string_view resultText, std::string_view callText);

} // namespace ko::render

// Throws ko::RenderException (512) from the calling function unless result is VK_SUCCESS; callText
// quotes the failed call.
#define KO_CHECK_VULKAN(result, callText)                                                                  \
    do {                                                                                                   \
        const VkResult koVulkanResult = (result);                                                          \
        if (koVulkanResult != VK_SUCCESS) {                                                                \
            KO_THROW_AS(::ko::RenderException, ::ko::kErrInternalStructDamaged, "{}",                      \
                        ::ko::render::FormatVulkanCallError(::ko::render::VkResultToString(koVulkanResult), \
                                                            callText));                                    \
        }                                                                                                  \
    } while (false)
