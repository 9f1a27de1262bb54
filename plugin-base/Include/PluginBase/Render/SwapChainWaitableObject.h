#pragma once

namespace ko::render {

class SwapChainWaitableObject {
public:
    SwapChainWaitableObject() = default;
    virtual ~SwapChainWaitableObject() = default;
    SwapChainWaitableObject(const SwapChainWaitableObject&) = delete;
    SwapChainWaitableObject& operator=(const SwapChainWaitableObject&) = delete;

    // Blocks until the swap chain can accept the next frame.
    virtual void Wait() = 0;
};

} // namespace ko::render
