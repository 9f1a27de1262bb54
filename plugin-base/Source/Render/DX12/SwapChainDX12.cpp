/*
 * Presents to a window through a flip-model DXGI swap chain whose buffers are wrapped as
 * TextureDX12 back buffers. Present records occlusion and returns a waitable object that blocks on
 * the frame latency event. Before a resize, and on destruction, WaitForPresentation drains the
 * command queue and drops the back-buffer wrappers. CreateBackBuffers then wraps the buffers
 * again.
 */
#include <PluginBase/Render/DX12/SwapChainDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/DX12/CommandQueueDX12.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>

#include <stdexcept>
#include <utility>

namespace ko::render {

using Microsoft::WRL::ComPtr;

SwapChainWaitableObjectDX12::SwapChainWaitableObjectDX12(SwapChainDX12& swapChain)
    : mSwapChain(swapChain)
{
}

void SwapChainWaitableObjectDX12::Wait()
{
    // Returns without waiting while the last present reported occlusion.
    if (mSwapChain.IsOccludedFlagSet()) {
        return;
    }
    const HANDLE handle = mSwapChain.GetFrameLatencyWaitableObject();
    const DWORD result = WaitForMultipleObjects(1, &handle, TRUE, INFINITE);
    // GetWaitResultDX12 turns the wait result into an HRESULT, so it goes through the same check
    // as the other calls.
    KO_CHECK_DX12(mSwapChain.GetDevice().GetNativeDevice(), GetWaitResultDX12(result),
                  "WaitForMultipleObjects(1, &handle, TRUE, INFINITE)");
}

SwapChainDX12::SwapChainDX12(DeviceDX12& device, CommandQueueDX12& commandQueue,
                             const SwapChainDescription& description)
    : SwapChain(description)
    , mDevice(device)
    , mCommandQueue(commandQueue)
{
    Init();
}

SwapChainDX12::~SwapChainDX12()
{
    // A destructor must not throw, so a failed wait is only logged.
    try {
        WaitForPresentation();
    } catch (...) {
        LogCurrentException(true);
    }
    // The back buffers are released before the swap chain that owns their resources.
    mBackBuffers.clear();
    mSwapChain.Reset();
}

void SwapChainDX12::Init()
{
    DXGI_SWAP_CHAIN_DESC1 sd{};
    sd.Width = GetWidth();
    sd.Height = GetHeight();
    sd.Format = GetFormatDX12(GetFormat());
    sd.Stereo = FALSE;
    // One sample per pixel, as the flip model requires.
    sd.SampleDesc = {1, 0};
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.BufferCount = GetBufferCount();
    sd.Scaling = DXGI_SCALING_STRETCH;
    sd.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    sd.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    // Needed for the frame latency event, and repeated in ResizeBuffers because the flags must
    // stay the same.
    sd.Flags = DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;

    ID3D12Device* device = mDevice.GetNativeDevice();
    ComPtr<IDXGIFactory4> dxgiFactory;
    KO_CHECK_DX12(device, CreateDXGIFactory1(IID_PPV_ARGS(&dxgiFactory)),
                  "CreateDXGIFactory1(IID_PPV_ARGS(&dxgiFactory))");
    ComPtr<IDXGISwapChain1> swapChain1;
    // The swap chain is made on the command queue, which presents its buffers.
    KO_CHECK_DX12(device,
                  dxgiFactory->CreateSwapChainForHwnd(mCommandQueue.GetNativeQueue(),
                                                      platform::ToWindowHandle(mDescription.mPlatformDesc.mHWnd), &sd,
                                                      nullptr, nullptr, &swapChain1),
                  "dxgiFactory->CreateSwapChainForHwnd(commandQueueDX12.Get(), mPlatformDesc.mHWnd, &sd, nullptr, "
                  "nullptr, &swapChain1)");
    // mSwapChain's interface adds frame latency control and the current back-buffer index.
    KO_CHECK_DX12(device, swapChain1->QueryInterface(IID_PPV_ARGS(&mSwapChain)),
                  "swapChain1->QueryInterface(IID_PPV_ARGS(&mSwapChain))");
    mFrameLatencyEvent = EventDX12(mSwapChain->GetFrameLatencyWaitableObject());
    CreateBackBuffers();
}

void SwapChainDX12::CreateBackBuffers()
{
    // One wrapper per buffer index, each starting in the Present state with the swap chain's clear
    // color.
    mBackBuffers.resize(GetBufferCount());
    for (uint32_t i = 0; i < GetBufferCount(); ++i) {
        ComPtr<ID3D12Resource> buffer;
        KO_CHECK_DX12(mDevice.GetNativeDevice(), mSwapChain->GetBuffer(i, IID_PPV_ARGS(&buffer)),
                      "mSwapChain->GetBuffer(i, IID_PPV_ARGS(&backBuffer))");
        const ClearColor clearColor{mClearColor[0], mClearColor[1], mClearColor[2], mClearColor[3]};
        mBackBuffers[i] = MakeOwning<TextureDX12>(*mDevice.GetNativeDevice(), "BackBuffer", std::move(buffer),
                                                  GetFormat(), TextureState::Present, clearColor);
    }
}

void SwapChainDX12::WaitForPresentation()
{
    if (!mBackBuffers.empty()) {
        OwningPtr<CommandList> list = mCommandQueue.CreateCommandList("WaitForPresentation");
        // An empty list, executed and waited on, ends after all earlier work on this queue, so no
        // back buffer is still in use.
        mCommandQueue.Execute(list.get())->Wait();
    }
    // The wrappers hold buffer references, and all of them must be released before ResizeBuffers.
    mBackBuffers.clear();
}

OwningPtr<SwapChainWaitableObject> SwapChainDX12::Present(int32_t syncInterval)
{
    const HRESULT presentResult = mSwapChain->Present(static_cast<UINT>(syncInterval), 0);
    // Occlusion is a success code, so it passes the check and is recorded for Wait and IsOccluded.
    mOccluded = presentResult == DXGI_STATUS_OCCLUDED;
    KO_CHECK_DX12(mDevice.GetNativeDevice(), presentResult, "presentResult");
    return MakeOwningAs<SwapChainWaitableObject, SwapChainWaitableObjectDX12>(*this);
}

bool SwapChainDX12::IsOccluded()
{
    // A test present, which shows nothing, is made only after an occluded present; any other
    // outcome clears the flag.
    if (mOccluded && mSwapChain->Present(0, DXGI_PRESENT_TEST) == DXGI_STATUS_OCCLUDED) {
        return true;
    }
    mOccluded = false;
    return false;
}

void SwapChainDX12::SetMaximumFrameLatency(int32_t frames)
{
    KO_CHECK_DX12(mDevice.GetNativeDevice(), mSwapChain->SetMaximumFrameLatency(static_cast<UINT>(frames)),
                  "mSwapChain->SetMaximumFrameLatency(static_cast<UINT>(maxLatency))");
}

uint32_t SwapChainDX12::GetCurrentBackBufferIndex()
{
    return mSwapChain->GetCurrentBackBufferIndex();
}

Texture* SwapChainDX12::GetBackBuffer(uint32_t index)
{
    // at throws for an index past the buffer count.
    return mBackBuffers.at(index).get();
}

void SwapChainDX12::SetFullscreenState(bool fullscreen)
{
    KO_CHECK_DX12(mDevice.GetNativeDevice(), mSwapChain->SetFullscreenState(fullscreen ? 1 : 0, nullptr),
                  "mSwapChain->SetFullscreenState(fullscreen ? 1 : 0, nullptr)");
}

void SwapChainDX12::DoResizeBuffers(bool changeFormat)
{
    WaitForPresentation();
    KO_CHECK_DX12(mDevice.GetNativeDevice(),
                  mSwapChain->ResizeBuffers(GetBufferCount(), GetWidth(), GetHeight(),
                                            changeFormat ? GetFormatDX12(GetFormat()) : DXGI_FORMAT_UNKNOWN,
                                            DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT),
                  "mSwapChain->ResizeBuffers( static_cast<UINT>(GetBufferCount()), static_cast<UINT>(GetWidth()), "
                  "static_cast<UINT>(GetHeight()), changeFormat ? GetFormatDX12(GetFormat()) : DXGI_FORMAT_UNKNOWN, "
                  "DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT)");
    // The resized buffers are new resources, so they are wrapped again.
    CreateBackBuffers();
}

} // namespace ko::render
