/*
 * Hands each calling thread, keyed by OS thread id, a context of a given kind, bounded per kind by
 * limits that a condition variable enforces. Begin waits until its kind is below its limit, takes
 * the slot, then reuses the most recently returned context or builds a new one with the mutex
 * released. End moves the context back to the pool and wakes the waiters, and so do a failed build
 * and a limit change. Release takes every context out under the lock and destroys them after the
 * lock is released.
 */
#include "Render/ThreadContextPool.h"

#include <PluginBase/Exception.h>

#include "Platform/Process.h"

#include <utility>

namespace ko::render {

ThreadContextPool::ThreadContextPool(ContextMaker makeContext)
    : mMakeContext(std::move(makeContext))
{
}

bool ThreadContextPool::BeginUsingContextByCurrentThread(int32_t kind)
{
    const uint32_t threadId = platform::GetThreadId();
    const int32_t kindIndex = KindIndex(kind);
    std::unique_lock lock(mMutex);
    // Only one context per thread: a repeated Begin without End returns false and waits for
    // nothing.
    if (mActiveContexts.contains(threadId)) {
        return false;
    }
    // Counts every thread in the wait, including those whose predicate already holds and that pass
    // straight through.
    ++mWaitingThreadCount;
    // A limit of 0 or below means no limit. With a limit of 2 and 2 active, the thread sleeps
    // until End, a failed build or SetMaxContextsPerKind notifies it and the count has dropped or
    // the limit has risen.
    mContextReturned.wait(
        lock, [&] { return mMaxContexts[kindIndex] <= 0 || mActiveCounts[kindIndex] < mMaxContexts[kindIndex]; });
    --mWaitingThreadCount;
    // The slot is taken first, so that the limit holds while a new context is built.
    ++mActiveCounts[kindIndex];
    ThreadContext context;
    // A pooled context is reused whatever kind it was made for; only its recorded kind is
    // rewritten. The maker sees the kind only for new contexts.
    if (mContextPool.empty()) {
        context = BuildThreadContextUnlocked(lock, kindIndex, kind);
    } else {
        context = std::move(mContextPool.back());
        mContextPool.pop_back();
        context.mKind = kind;
    }
    mActiveContexts.emplace(threadId, std::move(context));
    return true;
}

ThreadContextPool::ThreadContext ThreadContextPool::BuildThreadContextUnlocked(std::unique_lock<std::mutex>& lock,
                                                                               int32_t kindIndex, int32_t kind)
{
    // Making a queue and four heaps takes long: other threads begin and end their contexts meanwhile.
    const int32_t index = mContextCount++;
    lock.unlock();
    try {
        ThreadContext context = mMakeContext(index, kind);
        lock.lock();
        return context;
    } catch (...) {
        lock.lock();
        --mActiveCounts[kindIndex];
        // The index is handed back only if no later one was taken meanwhile; otherwise the gap
        // stays.
        if (mContextCount == index + 1) {
            mContextCount = index;
        }
        lock.unlock();
        // The freed slot may let a waiting thread of this kind proceed.
        mContextReturned.notify_all();
        throw;
    }
}

void ThreadContextPool::EndUsingContextByCurrentThread()
{
    {
        std::lock_guard lock(mMutex);
        const auto entry = mActiveContexts.find(platform::GetThreadId());
        if (entry == mActiveContexts.end()) {
            KO_FAIL("Failed to find a context by the current thread id");
        }
        // Uses the kind recorded by Begin, so the matching count is decremented.
        const int32_t kindIndex = KindIndex(entry->second.mKind);
        mContextPool.push_back(std::move(entry->second));
        mActiveContexts.erase(entry);
        --mActiveCounts[kindIndex];
    }
    // Notified after the lock is released, so woken threads do not block straight away on the
    // mutex.
    mContextReturned.notify_all();
}

ThreadContextPool::ThreadContext& ThreadContextPool::GetCurrentThreadContext()
{
    std::lock_guard lock(mMutex);
    const auto entry = mActiveContexts.find(platform::GetThreadId());
    if (entry == mActiveContexts.end()) {
        KO_FAIL("Failed to get a context by the current thread id. Missing CurrentThreadContextGuard?");
    }
    // A reference into the map. Inserting other threads' entries does not move it; it dies when
    // End or ReleaseThreadContexts removes the entry.
    return entry->second;
}

void ThreadContextPool::SetMaxContextsPerKind(int32_t highQuality, int32_t draft)
{
    {
        std::lock_guard lock(mMutex);
        // Waiters recheck at once, so raising or removing a limit lets them through.
        mMaxContexts = {highQuality, draft};
    }
    mContextReturned.notify_all();
}

std::array<int32_t, 2> ThreadContextPool::GetMaxContextsPerKind()
{
    std::lock_guard lock(mMutex);
    return mMaxContexts;
}

int32_t ThreadContextPool::GetWaitingThreadCount()
{
    std::lock_guard lock(mMutex);
    return mWaitingThreadCount;
}

std::size_t ThreadContextPool::GetContextCount()
{
    std::lock_guard lock(mMutex);
    return mActiveContexts.size() + mContextPool.size();
}

void ThreadContextPool::ReleaseThreadContexts()
{
    std::unordered_map<uint32_t, ThreadContext> active;
    std::vector<ThreadContext> pool;
    {
        std::lock_guard lock(mMutex);
        // The contexts move into locals and are destroyed when the function returns, outside the
        // lock. The clear calls below then give defined empty members after the move.
        active = std::move(mActiveContexts);
        pool = std::move(mContextPool);
        mActiveContexts.clear();
        mContextPool.clear();
        // With the counts reset, threads waiting in Begin can pass the limit check again.
        mActiveCounts = {};
        mContextCount = 0;
    }
}

int32_t ThreadContextPool::KindIndex(int32_t kind)
{
    // Any kind other than high quality counts as draft.
    return kind == kContextKindHighQuality ? 0 : 1;
}

} // namespace ko::render
