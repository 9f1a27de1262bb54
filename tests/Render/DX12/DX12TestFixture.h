#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/RenderDX12.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/RenderFactory.h>

#include <Platform/DX12/StandIn.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ko::test {

// Puts the Vulkan validation layer, with synchronisation validation, under every vkd3d device made
// while it lives, and collects the errors it reports. vkd3d has no Direct3D 12 debug layer of its own.
class Vkd3dValidation {
public:
    Vkd3dValidation();
    ~Vkd3dValidation();
    Vkd3dValidation(const Vkd3dValidation&) = delete;
    Vkd3dValidation& operator=(const Vkd3dValidation&) = delete;

    std::vector<std::string> TakeErrors();
    // Makes the layer report an error on the device's Vulkan device, to show that errors arrive.
    static void ProvokeError(ID3D12Device* device);

private:
    platform::Vkd3dInstanceOptions mReplaced;
};

// Every test gets a Direct3D 12 render made through Render::Create(0) while a registration of the
// test's own is alive, and fails on any validation error, those of the render's destruction included.
class DX12Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    render::RenderDX12& GetRender() { return static_cast<render::RenderDX12&>(*mRender); }
    render::DeviceDX12& GetDevice() { return *mDevice; }
    // Destroys the render now, so that the errors of its teardown are collected.
    void DestroyRender();
    // The errors so far, for tests that provoke one on purpose; they no longer fail the test.
    std::vector<std::string> TakeValidationErrors() { return mValidation.TakeErrors(); }

private:
    Vkd3dValidation mValidation;
    OwningPtr<render::Render> mRender;
    render::DeviceDX12* mDevice = nullptr;
};

// Replaces the DXGI stand-in's adapter list while it lives.
class ScopedDXGIAdapters {
public:
    explicit ScopedDXGIAdapters(std::vector<platform::DXGIAdapterStandIn> adapters)
        : mReplaced(platform::SetDXGIAdapters(std::move(adapters)))
    {
    }
    ~ScopedDXGIAdapters() { platform::SetDXGIAdapters(std::move(mReplaced)); }
    ScopedDXGIAdapters(const ScopedDXGIAdapters&) = delete;
    ScopedDXGIAdapters& operator=(const ScopedDXGIAdapters&) = delete;

private:
    std::vector<platform::DXGIAdapterStandIn> mReplaced;
};

// Makes the Direct3D 12 render for type 0 while the registration lives.
render::RenderCreatorRegistration RegisterDX12Render();

} // namespace ko::test
