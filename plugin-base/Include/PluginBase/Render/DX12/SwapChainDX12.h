#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/DX12/EventDX12.h>
#include <PluginBase/Render/SwapChain.h>

#include <Platform/DX12/Direct3D12.h>

#include <vector>

namespace ko::render {

class CommandQueueDX12;
class DeviceDX12;
class SwapChainDX12;
class TextureDX12;

// Returns at once while the window is occluded, else when the swap chain takes the next frame; a
// failed wait throws.
class SwapChainWaitableObjectDX12 : public SwapChainWaitableObject {
public:
    explicit SwapChainWaitableObjectDX12(SwapChainDX12& swapChain);

    void Wait() override;

private:
    SwapChainDX12& mSwapChain;
};

// A flip-model swap chain presenting through its command queue, with its back buffers as textures.
class SwapChainDX12 : public SwapChain {
public:
    SwapChainDX12(DeviceDX12& device, CommandQueueDX12& commandQueue, const SwapChainDescription& description);
    // Waits for the queue and releases everything; never throws.
    ~SwapChainDX12() override;

    OwningPtr<SwapChainWaitableObject> Present(int32_t syncInterval) override;
    bool IsOccluded() override;
    void SetMaximumFrameLatency(int32_t frames) override;
    uint32_t GetCurrentBackBufferIndex() override;
    // Throws std::out_of_range at or beyond the buffer count.
    Texture* GetBackBuffer(uint32_t index) override;
    void SetFullscreenState(bool fullscreen) override;
    void DoResizeBuffers(bool changeFormat) override;

    bool IsOccludedFlagSet() const { return mOccluded; }
    HANDLE GetFrameLatencyWaitableObject() const { return mFrameLatencyEvent.Get(); }
    DeviceDX12& GetDevice() const { return mDevice; }

private:
    void Init();
    void CreateBackBuffers();
    // Drains the queue and destroys the back buffers.
    void WaitForPresentation();

    DeviceDX12& mDevice;
    CommandQueueDX12& mCommandQueue;
    Microsoft::WRL::ComPtr<IDXGISwapChain3> mSwapChain;
    std::vector<OwningPtr<TextureDX12>> mBackBuffers;
    bool mOccluded = false;
    EventDX12 mFrameLatencyEvent;
};

} // namespace ko::render
