#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace ko::test {

// Collects what the validation layer reports as errors.
class ValidationErrors {
public:
    // Diagnostics for the instance: the validation layer with synchronisation validation and a
    // messenger that reports into this collector.
    render::InstanceDiagnosticsVulkan MakeDiagnostics();
    std::vector<std::string> Take();

private:
    static VkBool32 VKAPI_PTR OnMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                        VkDebugUtilsMessageTypeFlagsEXT types,
                                        const VkDebugUtilsMessengerCallbackDataEXT* data, void* userData);

    std::mutex mMutex;
    std::vector<std::string> mErrors;
};

// Every test gets a Vulkan render made through Render::Create with the validation layer, and fails
// on any validation error, including those reported while the render is destroyed.
class VulkanTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The mode the render is made in; tests of swap chains present to windows.
    virtual int32_t GetPresentationMode() const { return render::kPresentationOffscreen; }

    render::RenderVulkan& GetRender() { return static_cast<render::RenderVulkan&>(*mRender); }
    render::DeviceVulkan& GetDevice() { return *mDevice; }
    // A command queue of the device, made on first use and destroyed with the render.
    render::CommandQueue& GetQueue();
    // Destroys the render now, so that the errors of its teardown are collected.
    void DestroyRender();
    // The errors so far, for tests that provoke one on purpose; they no longer fail the test.
    std::vector<std::string> TakeValidationErrors() { return mErrors.Take(); }

private:
    ValidationErrors mErrors;
    OwningPtr<render::Render> mRender;
    render::DeviceVulkan* mDevice = nullptr;
    OwningPtr<render::CommandQueue> mQueue;
};

} // namespace ko::test
