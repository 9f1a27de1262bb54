#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/SwapChainWaitableObject.h>

#include <array>
#include <cstdint>

namespace ko::render {

class Texture;

struct SwapChainPlatformDescription {
    void* mHWnd = nullptr;    // the native window; on X11 the Window id
    void* mDisplay = nullptr; // X11 only: the Display connection the window belongs to
};

struct SwapChainDescription {
    SwapChainPlatformDescription mPlatformDesc;
    uint32_t bufferCount = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    Format format = Format::Unknown;
};

// Presents through the command queue that made it.
class SwapChain {
public:
    explicit SwapChain(const SwapChainDescription& description)
        : mDescription(description)
    {
    }
    virtual ~SwapChain() = default;
    SwapChain(const SwapChain&) = delete;
    SwapChain& operator=(const SwapChain&) = delete;

    uint32_t GetBufferCount() const { return mDescription.bufferCount; }
    uint32_t GetWidth() const { return mDescription.width; }
    uint32_t GetHeight() const { return mDescription.height; }
    Format GetFormat() const { return mDescription.format; }

    virtual OwningPtr<SwapChainWaitableObject> Present(int32_t syncInterval) = 0;
    // True while the window cannot be seen.
    virtual bool IsOccluded() = 0;
    virtual void SetMaximumFrameLatency(int32_t frames) = 0;
    virtual uint32_t GetCurrentBackBufferIndex() = 0;
    // Owned by the swap chain.
    virtual Texture* GetBackBuffer(uint32_t index) = 0;
    virtual void SetFullscreenState(bool fullscreen) = 0;
    // Recreates the back buffers at the description's size and count, and with its format when asked.
    virtual void DoResizeBuffers(bool changeFormat) = 0;

protected:
    SwapChainDescription mDescription;
    std::array<float, 4> mClearColor{};
};

} // namespace ko::render
