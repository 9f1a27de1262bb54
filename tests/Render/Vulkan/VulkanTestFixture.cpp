/*
 * Test support that gives every Vulkan test a render created with the validation layer. Validation
 * errors are collected through a debug-utils messenger and checked at teardown. MakeDiagnostics
 * points the messenger at a ValidationErrors object, OnMessage fills it from whichever thread
 * reports, and Take empties it under the same mutex. SetUp makes the render through
 * Render::Create, and TearDown destroys it before reading the errors.
 */
#include "Render/Vulkan/VulkanTestFixture.h"
#include "Support/VulkanLibraries.h"

#include <PluginBase/Render/RenderFactory.h>

#include <gmock/gmock.h>

#include <cstdio>

#include <utility>

namespace ko::test {

render::InstanceDiagnosticsVulkan ValidationErrors::MakeDiagnostics()
{
    KeepVulkanLibrariesLoaded();
    render::InstanceDiagnosticsVulkan diagnostics;
    diagnostics.layers = {"VK_LAYER_KHRONOS_validation"};
    diagnostics.extensions = {"VK_EXT_debug_utils", "VK_EXT_validation_features"};
    diagnostics.validationFeatures = {VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT};
    diagnostics.messenger.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    diagnostics.messenger.messageType =
        VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    diagnostics.messenger.pfnUserCallback = &ValidationErrors::OnMessage;
    // The collector is passed as user data, so it has to outlive the instance; in VulkanTest it is
    // declared before mRender and is therefore destroyed after it.
    diagnostics.messenger.pUserData = this;
    return diagnostics;
}

std::vector<std::string> ValidationErrors::Take()
{
    std::lock_guard lock(mMutex);
    // Taking swaps in an empty list, so each error is returned once and later calls see only new
    // ones.
    return std::exchange(mErrors, {});
}

VkBool32 VKAPI_PTR ValidationErrors::OnMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                               VkDebugUtilsMessageTypeFlagsEXT,
                                               const VkDebugUtilsMessengerCallbackDataEXT* data, void* userData)
{
    // A null callback data or message is recorded as an empty string rather than dereferenced.
    const std::string message = data && data->pMessage ? data->pMessage : "";
    // Only error severity is kept for the test to fail on; warnings are just printed.
    if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0) {
        auto* self = static_cast<ValidationErrors*>(userData);
        std::lock_guard lock(self->mMutex);
        self->mErrors.push_back(message);
    } else {
        std::printf("Validation warning: %s\n", message.c_str());
    }
    // The callback always returns VK_FALSE, which the Vulkan spec requires of applications, so the
    // call that caused the message is not aborted.
    return VK_FALSE;
}

void VulkanTest::SetUp()
{
    const render::InstanceDiagnosticsVulkan diagnostics = mErrors.MakeDiagnostics();
    // The creator lambda holds diagnostics by reference, so Render::Create has to run while both
    // the registration and the diagnostics are still in scope, as it does here.
    const render::RenderCreatorRegistration validated(
        render::kRenderTypeVulkan, [&diagnostics](uint32_t, int32_t presentationMode) {
            return MakeOwningAs<render::Render, render::RenderVulkan>(presentationMode, diagnostics);
        });
    mRender = render::Render::Create(render::kRenderTypeVulkan, 0, GetPresentationMode());
    // A device that is not a DeviceVulkan leaves mDevice null and stops the test at the assertion.
    mDevice = dynamic_cast<render::DeviceVulkan*>(mRender->GetAnyDevice());
    ASSERT_NE(mDevice, nullptr);
}

render::CommandQueue& VulkanTest::GetQueue()
{
    if (!mQueue) {
        mQueue = mDevice->CreateCommandQueue("Test");
    }
    return *mQueue;
}

void VulkanTest::DestroyRender()
{
    // The queue is released before the render that owns its device, and mDevice is cleared so it
    // does not dangle.
    mQueue.reset();
    mDevice = nullptr;
    mRender.reset();
}

void VulkanTest::TearDown()
{
    // The render is destroyed before the errors are taken, so that errors raised during its
    // teardown are counted too.
    DestroyRender();
    EXPECT_THAT(mErrors.Take(), ::testing::IsEmpty()) << "validation errors";
}

} // namespace ko::test
