/*
 * Unit tests for the text made from VkResult codes and for KO_CHECK_VULKAN. Known codes read as
 * "NAME: description". Some known codes give only the name, and codes outside the table read as
 * "Unknown VkResult code: N". A failing check throws a RenderException whose message wraps that
 * text together with the call it names.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ko::render {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(ResultVulkanTest, ResultsReadAsNameAndDescription)
{
    // The table pins three cases: VK_ERROR_OUT_OF_POOL_MEMORY gives its name with no description,
    // VK_ERROR_OUT_OF_DATE_KHR is treated as unknown and printed as its signed number, and the
    // unused value 7 is unknown too.
    const std::vector<std::pair<VkResult, const char*>> rows{
        {VK_SUCCESS, "VK_SUCCESS: Command successfully completed"},
        {VK_NOT_READY, "VK_NOT_READY: A fence or query has not yet completed"},
        {VK_TIMEOUT, "VK_TIMEOUT: A wait operation has not completed in the specified time"},
        {VK_EVENT_SET, "VK_EVENT_SET: An event is signaled"},
        {VK_EVENT_RESET, "VK_EVENT_RESET: An event is unsignaled"},
        {VK_INCOMPLETE, "VK_INCOMPLETE: A return array was too small for the result"},
        {VK_ERROR_OUT_OF_HOST_MEMORY, "VK_ERROR_OUT_OF_HOST_MEMORY: A host memory allocation has failed"},
        {VK_ERROR_OUT_OF_DEVICE_MEMORY, "VK_ERROR_OUT_OF_DEVICE_MEMORY: A device memory allocation has failed"},
        {VK_ERROR_INITIALIZATION_FAILED,
         "VK_ERROR_INITIALIZATION_FAILED: Initialization of an object could not be completed"},
        {VK_ERROR_DEVICE_LOST, "VK_ERROR_DEVICE_LOST: The logical or physical device has been lost"},
        {VK_ERROR_MEMORY_MAP_FAILED, "VK_ERROR_MEMORY_MAP_FAILED: Mapping of a memory object has failed"},
        {VK_ERROR_LAYER_NOT_PRESENT,
         "VK_ERROR_LAYER_NOT_PRESENT: A requested layer is not present or could not be loaded"},
        {VK_ERROR_EXTENSION_NOT_PRESENT, "VK_ERROR_EXTENSION_NOT_PRESENT: A requested extension is not supported"},
        {VK_ERROR_FEATURE_NOT_PRESENT, "VK_ERROR_FEATURE_NOT_PRESENT: A requested feature is not supported"},
        {VK_ERROR_INCOMPATIBLE_DRIVER,
         "VK_ERROR_INCOMPATIBLE_DRIVER: The requested version of Vulkan is not supported by the driver"},
        {VK_ERROR_TOO_MANY_OBJECTS,
         "VK_ERROR_TOO_MANY_OBJECTS: Too many objects of the type have already been created"},
        {VK_ERROR_FORMAT_NOT_SUPPORTED,
         "VK_ERROR_FORMAT_NOT_SUPPORTED: A requested format is not supported on this device"},
        {VK_ERROR_FRAGMENTED_POOL, "VK_ERROR_FRAGMENTED_POOL: A pool allocation has failed due to fragmentation"},
        {VK_ERROR_UNKNOWN, "VK_ERROR_UNKNOWN: An unknown error has occurred"},
        {VK_ERROR_OUT_OF_POOL_MEMORY, "VK_ERROR_OUT_OF_POOL_MEMORY"},
        {VK_ERROR_OUT_OF_DATE_KHR, "Unknown VkResult code: -1000001004"},
        {static_cast<VkResult>(7), "Unknown VkResult code: 7"},
    };
    // Each row is checked on its own, so one wrong string does not hide the others.
    for (const auto& [result, text] : rows) {
        EXPECT_EQ(VkResultToString(result), text);
    }
}

TEST(ResultVulkanTest, FailedCallsThrowRenderExceptionsNamingTheCall)
{
    // The reason goes in parentheses and the call text follows the colon.
    EXPECT_EQ(FormatVulkanCallError("R", "vkCall()"), "Failed to call Vulkan function (R): vkCall()");
    const auto failing = [] { KO_CHECK_VULKAN(VK_ERROR_INITIALIZATION_FAILED, "volkInitialize()"); };
    // The RenderException message quotes the formatted call error and adds a code after it, so
    // only the quoted part is matched.
    EXPECT_THAT(failing, ThrowsMessage<RenderException>(HasSubstr(
                             "with message \"Failed to call Vulkan function (VK_ERROR_INITIALIZATION_FAILED: "
                             "Initialization of an object could not be completed): volkInitialize()\" and code")));
    EXPECT_NO_THROW(KO_CHECK_VULKAN(VK_SUCCESS, "vkCall()"));
    // Only VK_SUCCESS passes.
    EXPECT_THROW(KO_CHECK_VULKAN(VK_INCOMPLETE, "vkCall()"), RenderException);
}

} // namespace
} // namespace ko::render
