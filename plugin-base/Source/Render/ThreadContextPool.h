#pragma once

#include <PluginBase/Render/Device.h>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ko::render {

// The per-thread contexts of one device: binds a context to each thread that records GPU work,
// keeps the contexts that threads returned for the next ones, and holds each kind of context to
// its limit. Contexts are made on demand and then only move between the threads and the pool.
class ThreadContextPool {
public:
    using ThreadContext = Device::ThreadContext;
    // Makes a new context with its queue and heaps; called without the pool's lock held.
    using ContextMaker = std::function<ThreadContext(int32_t index, int32_t kind)>;

    explicit ThreadContextPool(ContextMaker makeContext);
    ThreadContextPool(const ThreadContextPool&) = delete;
    ThreadContextPool& operator=(const ThreadContextPool&) = delete;

    // Binds a context of the kind to the calling thread, waiting while the kind is at its limit.
    // False, changing nothing, when the thread already has one.
    bool BeginUsingContextByCurrentThread(int32_t kind);
    // Returns the calling thread's context to the pool and wakes the waiting threads.
    void EndUsingContextByCurrentThread();
    // The calling thread's context; valid until the thread ends it.
    ThreadContext& GetCurrentThreadContext();
    // Limits of contexts bound at once, for high-quality (kind 0) and draft renders; 0 is unlimited.
    void SetMaxContextsPerKind(int32_t highQuality, int32_t draft);
    std::array<int32_t, 2> GetMaxContextsPerKind();
    // The number of threads in BeginUsingContextByCurrentThread waiting for their kind's limit.
    int32_t GetWaitingThreadCount();
    // Contexts bound to threads and pooled.
    std::size_t GetContextCount();
    // Destroys every context, bound or pooled, with all it holds.
    void ReleaseThreadContexts();

private:
    static int32_t KindIndex(int32_t kind);
    // Makes a new context for a slot already counted, with the lock released meanwhile; on failure
    // gives the slot back.
    ThreadContext BuildThreadContextUnlocked(std::unique_lock<std::mutex>& lock, int32_t kindIndex, int32_t kind);

    const ContextMaker mMakeContext;
    std::mutex mMutex;
    std::condition_variable mContextReturned;
    std::array<int32_t, 2> mMaxContexts{};
    std::array<int32_t, 2> mActiveCounts{};
    int32_t mWaitingThreadCount = 0;
    int32_t mContextCount = 0; // made or being made
    std::vector<ThreadContext> mContextPool;                     // most recently returned last
    std::unordered_map<uint32_t, ThreadContext> mActiveContexts; // by OS thread id
};

} // namespace ko::render
