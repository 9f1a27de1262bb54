/*
 * Tests the back-end-neutral Device through a fake render and fake device that log their calls.
 * Most tests cover per-thread contexts. A context bundles a command queue and four descriptor
 * heaps, and a thread holds one between a begin and an end or inside a CurrentThreadContextGuard.
 * On end it goes back to a pool and is handed to later threads of either kind, most recently
 * returned first, while optional per-kind limits make threads wait. ContextHolder keeps a context
 * on a background thread, and HeldContextBuild stalls the first context build. Further tests cover
 * size and texture validation, the description text and base-class defaults.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/DeviceCache.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/RenderUtilitiesCache.h>

#include "Render/Fake/FakeRender.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <tuple>

namespace ko::render {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using namespace std::chrono_literals;

// Each test gets a fresh fake render; device refers to the fake device that the render owns.
class DeviceTest : public ::testing::Test {
protected:
    test::FakeRender render;
    // Declared after render so it is bound once render is constructed; members initialise in
    // declaration order.
    test::FakeDevice& device = render.GetFakeDevice();
};

// Holds a context on its own thread until released.
class ContextHolder {
public:
    // The thread begins a context of the given kind, publishes its index and then mBegun, and
    // holds the context until Release. Under a limit it may block inside the guard and leave
    // mBegun false.
    ContextHolder(Device& device, int32_t kind)
        : mDevice(device)
        , mThread([this, &device, kind] {
            CurrentThreadContextGuard guard(device, kind);
            mIndex = device.GetCurrentThreadContext().mIndex;
            mBegun = true;
            mRelease.get_future().wait();
        })
    {
    }
    ~ContextHolder()
    {
        // A thread still waiting for its kind gets in, so that a failed test ends instead of hanging.
        if (!mBegun) {
            mDevice.SetMaxContextsPerKind(0, 0);
        }
        // Lets the thread leave its guard, which ends its context, and joins it; this does nothing
        // if Release already ran.
        Release();
    }

    bool HasBegun() const { return mBegun; }
    // Waits up to five seconds for the context.
    bool WaitBegun() const
    {
        for (int i = 0; i < 5000 && !mBegun; ++i) {
            std::this_thread::sleep_for(1ms);
        }
        return mBegun;
    }
    int32_t Index() const { return mIndex; }
    // Only the first call fires the promise: after the join the thread is no longer joinable. A
    // second set_value would throw std::future_error.
    void Release()
    {
        if (mThread.joinable()) {
            mRelease.set_value();
            mThread.join();
        }
    }

private:
    Device& mDevice;
    std::promise<void> mRelease;
    std::atomic<bool> mBegun{false};
    std::atomic<int32_t> mIndex{-1};
    // Declared last so the promise and atomics that the thread reads are constructed before it
    // starts.
    std::thread mThread;
};

TEST_F(DeviceTest, NewContextHasItsQueueAndFourHeaps)
{
    // Heap sizes in the order resource, render target, depth stencil, sampler, as the list of
    // expected heaps below confirms.
    device.mDescriptorHeapSizes = {16, 4, 2, 8};
    CurrentThreadContextGuard guard(device, kContextKindHighQuality);
    Device::ThreadContext& context = device.GetCurrentThreadContext();
    EXPECT_EQ(context.mIndex, 0);
    // The first context of a device gets index 0 and names its queue after it; both caches stay
    // null until asked for.
    EXPECT_EQ(context.mCommandQueue->GetName(), "Context 0");
    EXPECT_EQ(context.mDeviceCache, nullptr);
    EXPECT_EQ(context.mRenderUtilities, nullptr);

    struct Expected {
        DescriptorHeap* heap;
        const char* name;
        DescriptorHeapType type;
        int32_t count;
    };
    const Expected heaps[] = {
        {context.mResourceHeap.get(), "PluginBase_CB_SR_UA_Heap", DescriptorHeapType::CbvSrvUav, 16},
        {context.mRenderTargetHeap.get(), "PluginBaseRenderTargetHeap", DescriptorHeapType::RenderTarget, 4},
        {context.mDepthStencilHeap.get(), "PluginBaseDepthStencilHeap", DescriptorHeapType::DepthStencil, 2},
        {context.mSamplerHeap.get(), "PluginBaseSamplerHeap", DescriptorHeapType::Sampler, 8},
    };
    for (const Expected& expected : heaps) {
        auto& heap = dynamic_cast<DescriptorHeapGeneral&>(*expected.heap);
        EXPECT_EQ(heap.GetName(), expected.name);
        EXPECT_EQ(heap.GetType(), expected.type);
        EXPECT_EQ(heap.GetCapacity(), expected.count);
    }
    // The queue is made before the heaps. HeldContextBuild uses this order to stall a build at its
    // first step.
    EXPECT_THAT(device.Calls(),
                ElementsAre("CreateCommandQueue Context 0", "CreateDescriptorHeap PluginBase_CB_SR_UA_Heap",
                            "CreateDescriptorHeap PluginBaseRenderTargetHeap",
                            "CreateDescriptorHeap PluginBaseDepthStencilHeap",
                            "CreateDescriptorHeap PluginBaseSamplerHeap"));
}

// The plug-in sets the sizes on the render after the render made its devices.
TEST_F(DeviceTest, SizesSetOnTheRenderReachTheContextsMadeAfterwards)
{
    const auto capacities = [](const Device::ThreadContext& context) {
        std::vector<int32_t> result;
        for (const auto* heap : {&context.mResourceHeap, &context.mRenderTargetHeap, &context.mDepthStencilHeap,
                                 &context.mSamplerHeap}) {
            result.push_back(dynamic_cast<DescriptorHeapGeneral&>(**heap).GetCapacity());
        }
        return result;
    };
    // Context 0 is made and held before the sizes change, so it keeps the old sizes. The guard
    // below cannot reuse it and builds context 1 with the new ones.
    ContextHolder before(device, kContextKindHighQuality);
    ASSERT_TRUE(before.WaitBegun());
    render.SetDescriptorHeapSizes({16, 4, 2, 8});
    EXPECT_EQ(render.GetDescriptorHeapSizes().cbvSrvUav, 16);
    CurrentThreadContextGuard guard(device, kContextKindHighQuality);
    EXPECT_THAT(capacities(device.GetCurrentThreadContext()), ElementsAre(16, 4, 2, 8));
    before.Release();
    // Releasing the other thread's context does not change this thread's.
    EXPECT_EQ(device.GetCurrentThreadContext().mIndex, 1);
}

TEST_F(DeviceTest, ASecondBeginOnOneThreadKeepsTheContext)
{
    // Only the outer begin returns true. A nested one returns false and keeps the first context,
    // even for a different kind.
    EXPECT_TRUE(device.BeginUsingContextByCurrentThread(kContextKindHighQuality));
    Device::ThreadContext* first = &device.GetCurrentThreadContext();
    EXPECT_FALSE(device.BeginUsingContextByCurrentThread(kContextKindDraft));
    EXPECT_EQ(&device.GetCurrentThreadContext(), first);
    {
        // A guard nested inside the begin leaves the context in place when it ends.
        CurrentThreadContextGuard inner(device, kContextKindHighQuality);
        EXPECT_EQ(&device.GetCurrentThreadContext(), first);
    }
    EXPECT_EQ(&device.GetCurrentThreadContext(), first);
    // Here one end closes the whole nest: afterwards the thread has no context and a further end
    // throws.
    device.EndUsingContextByCurrentThread();
    EXPECT_THAT([&] { device.GetCurrentThreadContext(); },
                ThrowsMessage<Exception>(HasSubstr(
                    "\"Failed to get a context by the current thread id. Missing CurrentThreadContextGuard?\"")));
    EXPECT_THAT([&] { device.EndUsingContextByCurrentThread(); },
                ThrowsMessage<Exception>(HasSubstr("\"Failed to find a context by the current thread id\"")));
}

TEST_F(DeviceTest, AReturnedContextServesTheNextThreadWithItsCaches)
{
    class EffectCache : public DeviceCache { };
    DeviceCache* cache = nullptr;
    {
        CurrentThreadContextGuard guard(device, kContextKindHighQuality);
        Device::ThreadContext& context = device.GetCurrentThreadContext();
        context.mDeviceCache = MakeOwningAs<DeviceCache, EffectCache>();
        cache = context.mDeviceCache.get();
    }
    // The guard's end returned context 0 to the pool. A draft thread now takes that same context,
    // so contexts are not tied to a kind and no second queue is made.
    ContextHolder other(device, kContextKindDraft);
    ASSERT_TRUE(other.WaitBegun());
    EXPECT_EQ(other.Index(), 0);
    EXPECT_EQ(device.CountCalls("CreateCommandQueue"), 1);
    other.Release();

    CurrentThreadContextGuard guard(device, kContextKindHighQuality);
    // Back on this thread, the same context returns, still holding the cache set earlier.
    EXPECT_EQ(device.GetCurrentThreadContext().mDeviceCache.get(), cache);
    EXPECT_EQ(device.GetCurrentThreadContext().mCommandQueue->GetName(), "Context 0");
}

TEST_F(DeviceTest, TheMostRecentlyReturnedContextIsTakenFirst)
{
    ContextHolder first(device, kContextKindHighQuality);
    ASSERT_TRUE(first.WaitBegun());
    ContextHolder second(device, kContextKindHighQuality);
    ASSERT_TRUE(second.WaitBegun());
    EXPECT_EQ(first.Index(), 0);
    EXPECT_EQ(second.Index(), 1);
    // Returned in order 0 then 1, so the next taker gets 1, the one returned last.
    first.Release();
    second.Release();

    CurrentThreadContextGuard guard(device, kContextKindHighQuality);
    EXPECT_EQ(device.GetCurrentThreadContext().mIndex, 1);
    // Both contexts still exist; no third queue was needed.
    EXPECT_EQ(device.CountCalls("CreateCommandQueue"), 2);
}

// Waits up to five seconds until the given number of threads wait for a context.
bool WaitForWaitingThreads(Device& device, int32_t count)
{
    for (int i = 0; i < 5000 && device.GetWaitingThreadCount() != count; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    return device.GetWaitingThreadCount() == count;
}

TEST_F(DeviceTest, PerKindLimitsMakeThreadsWait)
{
    // At most two high-quality contexts and one draft context at a time.
    device.SetMaxContextsPerKind(2, 1);
    ContextHolder highA(device, kContextKindHighQuality);
    ContextHolder highB(device, kContextKindHighQuality);
    ContextHolder draftA(device, kContextKindDraft);
    ASSERT_TRUE(highA.WaitBegun());
    ASSERT_TRUE(highB.WaitBegun());
    ASSERT_TRUE(draftA.WaitBegun());

    ContextHolder highC(device, kContextKindHighQuality);
    ContextHolder draftB(device, 7); // any non-zero kind counts as draft
    // Both latecomers block inside their guards.
    ASSERT_TRUE(WaitForWaitingThreads(device, 2));
    EXPECT_FALSE(highC.HasBegun());
    EXPECT_FALSE(draftB.HasBegun());

    // A freed high-quality slot admits the waiting high-quality thread only.
    highA.Release();
    EXPECT_TRUE(highC.WaitBegun());
    EXPECT_EQ(device.GetWaitingThreadCount(), 1);
    EXPECT_FALSE(draftB.HasBegun()) << "a returned high-quality context must not admit a draft render";

    // A freed draft slot admits the waiting draft thread, and no one is left waiting.
    draftA.Release();
    EXPECT_TRUE(draftB.WaitBegun());
    EXPECT_EQ(device.GetWaitingThreadCount(), 0);
}

TEST_F(DeviceTest, RaisingALimitWakesTheWaitingThreads)
{
    device.SetMaxContextsPerKind(1, 1);
    ContextHolder first(device, kContextKindHighQuality);
    ASSERT_TRUE(first.WaitBegun());
    ContextHolder second(device, kContextKindHighQuality);
    ASSERT_TRUE(WaitForWaitingThreads(device, 1));
    EXPECT_FALSE(second.HasBegun());
    // A limit of 0 lifts the cap for that kind, so the waiting high-quality thread gets in without
    // any context being returned.
    device.SetMaxContextsPerKind(0, 1);
    EXPECT_TRUE(second.WaitBegun());
}

// Holds the first CreateCommandQueue of the device, the first step of building a new context, on
// the thread that makes it until released.
class HeldContextBuild {
public:
    // The hook runs for each fake device operation. The first CreateCommandQueue signals mReached
    // and blocks until Release, and later calls pass straight through.
    explicit HeldContextBuild(test::FakeDevice& device)
        : mDevice(device)
    {
        mDevice.SetCallHook([this](const std::string& operation) {
            // exchange lets exactly one call be held: the first to arrive, on any thread.
            if (operation == "CreateCommandQueue" && mFirst.exchange(false)) {
                mReached.set_value();
                mReleased.wait();
            }
        });
    }
    // Release must have run before the held thread is joined, or that join would wait on the hook.
    ~HeldContextBuild() { mDevice.SetCallHook(nullptr); }

    void WaitReached() { mReached.get_future().wait(); }
    void Release() { mRelease.set_value(); }

private:
    test::FakeDevice& mDevice;
    std::atomic<bool> mFirst{true};
    std::promise<void> mReached;
    std::promise<void> mRelease;
    // Made from mRelease, which is declared above it and so already built; the hook waits on this
    // shared future.
    std::shared_future<void> mReleased = mRelease.get_future().share();
};

TEST_F(DeviceTest, ANewContextIsBuiltWithoutHoldingTheDevice)
{
    HeldContextBuild build(device);
    ContextHolder slow(device, kContextKindHighQuality);
    // The slow thread is now stalled inside the build of context 0.
    build.WaitReached();

    // While the first context is being built, the device serves other threads.
    EXPECT_THAT(device.GetDescription(), HasSubstr("Thread Contexts Count: 0"));
    // A context under construction is not yet counted in the description. The draft thread still
    // gets a context of its own, index 1, since index 0 belongs to the build in progress.
    ContextHolder other(device, kContextKindDraft);
    EXPECT_TRUE(other.WaitBegun());
    EXPECT_FALSE(slow.HasBegun());

    build.Release();
    EXPECT_TRUE(slow.WaitBegun());
    EXPECT_EQ(slow.Index(), 0);
    EXPECT_EQ(other.Index(), 1);
}

TEST_F(DeviceTest, TheSlotOfAContextBeingBuiltCountsAgainstTheLimit)
{
    // With one high-quality slot, the build in progress fills it and a second high-quality thread
    // must wait.
    device.SetMaxContextsPerKind(1, 1);
    HeldContextBuild build(device);
    ContextHolder slow(device, kContextKindHighQuality);
    build.WaitReached();
    ContextHolder second(device, kContextKindHighQuality);
    EXPECT_TRUE(WaitForWaitingThreads(device, 1));

    build.Release();
    EXPECT_TRUE(slow.WaitBegun());
    slow.Release();
    EXPECT_TRUE(second.WaitBegun());
    EXPECT_EQ(second.Index(), 0) << "the second thread takes the returned context";
}

TEST_F(DeviceTest, AFailedBeginGivesBackItsSlot)
{
    device.SetMaxContextsPerKind(1, 1);
    // Each heap creation fails, so the begin throws after its queue was made and leaves this
    // thread with no context.
    device.FailOn("CreateDescriptorHeap");
    EXPECT_THAT([&] { device.BeginUsingContextByCurrentThread(kContextKindHighQuality); },
                ThrowsMessage<RenderException>(HasSubstr("Fake failure of CreateDescriptorHeap")));
    EXPECT_THROW(device.GetCurrentThreadContext(), Exception);
    device.StopFailing();

    // Another thread of the same kind is not kept waiting by the failed attempt.
    ContextHolder other(device, kContextKindHighQuality);
    ASSERT_TRUE(other.WaitBegun());
    EXPECT_EQ(other.Index(), 0);
    other.Release();
    // Only the other thread's context exists; the failed attempt left none behind and gave its
    // index 0 back.
    EXPECT_THAT(device.GetDescription(), HasSubstr("Thread Contexts Count: 1"));
}

TEST_F(DeviceTest, RenderUtilitiesAreMadeOncePerContext)
{
    // Made on first request and stored in the context; later requests return the same object.
    CurrentThreadContextGuard guard(device, kContextKindHighQuality);
    RenderUtilitiesCache& utilities = device.GetRenderUtilities();
    EXPECT_EQ(&device.GetRenderUtilities(), &utilities);
    EXPECT_EQ(device.GetCurrentThreadContext().mRenderUtilities.get(), &utilities);
}

TEST_F(DeviceTest, BufferSizeValidation)
{
    // Zero is refused. −8 cast to unsigned is 2^64 − 8 and is refused with that value, and 2^40
    // passes before any limit is set here.
    EXPECT_THAT([&] { device.ValidateBufferSizeOrThrow("Staging", 0); },
                ThrowsMessage<Exception>(HasSubstr("\"Failed to create buffer \"Staging\" with size 0.\"")));
    EXPECT_THAT([&] { device.ValidateBufferSizeOrThrow("Staging", static_cast<uint64_t>(int64_t{-8})); },
                ThrowsMessage<Exception>(HasSubstr("with size 18446744073709551608.\"")));
    EXPECT_NO_THROW(device.ValidateBufferSizeOrThrow("Staging", uint64_t{1} << 40));

    // The limit is inclusive: 8 passes, and 10 fails with the limit named in the message.
    device.mMaxBufferSize = 8;
    EXPECT_NO_THROW(device.ValidateBufferSizeOrThrow("Staging", 8));
    EXPECT_THAT([&] { device.ValidateBufferSizeOrThrow("Staging", 10); },
                ThrowsMessage<Exception>(HasSubstr(
                    "\"Failed to create buffer \"Staging\" with size 10. Max supported buffer size is 8.\"")));
}

// The depth or array size and the mip levels are read by each back end its own way, and checked
// there.
TEST_F(DeviceTest, TextureDescriptionsThatDescribeNoTextureAreRefused)
{
    TextureDescription valid;
    valid.dimension = TextureDimension::Texture2D;
    valid.format = Format::RGBA8Unorm;
    valid.width = 16;
    valid.height = 8;
    valid.mipLevels = 5;
    EXPECT_NO_THROW(device.ValidateTextureDescriptionOrThrow("Valid", valid));
    // Depth or array sizes and mip counts pass here even when they are 0, negative or huge.
    for (const auto& [depth, isArray, mips] :
         {std::tuple{0, false, 0}, std::tuple{-3, true, 9}, std::tuple{65537, false, 70000}}) {
        TextureDescription backEnds = valid;
        backEnds.depthOrArraySize = depth;
        backEnds.isArray = isArray;
        backEnds.mipLevels = mips;
        EXPECT_NO_THROW(device.ValidateTextureDescriptionOrThrow("Back ends", backEnds)) << depth;
    }
    // A 3D description with the array flag and a negative sample quality also passes, since
    // neither is checked at this level.
    TextureDescription volumeArray = valid;
    volumeArray.dimension = TextureDimension::Texture3D;
    volumeArray.isArray = true;
    volumeArray.depthOrArraySize = 4;
    volumeArray.sampleQuality = -1;
    EXPECT_NO_THROW(device.ValidateTextureDescriptionOrThrow("Volume array", volumeArray));

    struct Case {
        const char* what;
        void (*breaks)(TextureDescription&);
        const char* problem;
    };
    // Each case breaks one field of the valid description. The message prints every size and the
    // sample quality, then the rule broken. The 1D case fails because the valid description keeps
    // a height of 8.
    const Case cases[] = {
        {"no width", [](TextureDescription& d) { d.width = 0; }, "the width, height and sample count start at 1"},
        {"negative height", [](TextureDescription& d) { d.height = -8; }, "the width, height and sample count start"},
        {"no sample", [](TextureDescription& d) { d.sampleCount = 0; }, "the width, height and sample count start"},
        {"tall 1D", [](TextureDescription& d) { d.dimension = TextureDimension::Texture1D; },
         "a 1D texture has a height of 1"},
        {"three samples", [](TextureDescription& d) { d.sampleCount = 3; }, "the sample count is a power of two"},
    };
    for (const Case& c : cases) {
        TextureDescription broken = valid;
        c.breaks(broken);
        EXPECT_THAT([&] { device.ValidateTextureDescriptionOrThrow("Broken", broken); },
                    ThrowsMessage<Exception>(HasSubstr(fmt::format(
                        "Texture \"Broken\" cannot be {}x{}x{} with {} mip levels and {} samples of quality {}: {}",
                        broken.width, broken.height, broken.depthOrArraySize, broken.mipLevels, broken.sampleCount,
                        broken.sampleQuality, c.problem))))
            << c.what;
    }
    TextureDescription unknown = valid;
    // Unknown is the one format value refused, with its name in the message.
    unknown.format = Format::Unknown;
    EXPECT_THAT([&] { device.ValidateTextureDescriptionOrThrow("Formless", unknown); },
                ThrowsMessage<Exception>(HasSubstr("\"Texture \"Formless\" cannot have the format Unknown\"")));
}

TEST_F(DeviceTest, DescriptionNamesLimitsFeaturesContextsAndMemory)
{
    device.mMaxTextureSize = 16384;
    device.mMaxBufferSize = 2147483648;
    device.mWaveOpsSupported = true;
    CurrentThreadContextGuard guard(device, kContextKindHighQuality);
    // 2147483648 bytes is 2^31 and prints as 2048Mb. The thread count is 1 because of the guard
    // above.
    EXPECT_EQ(device.GetDescription(), "Fake Device:\n  Max Texture Size: 16384\n  Max Buffer Size: 2048Mb\n"
                                       "  Features: +WaveOps\n  Thread Contexts Count: 1");

    // 3 × 2^29 bytes is 1.5 GiB and 8 × 2^30 is 8 GiB, printed as 1.5Gb/8.0Gb. 134217727 is one
    // byte under 128 MiB and prints as 127Mb, so megabytes are rounded down.
    device.mVideoMemoryInfo = {uint64_t{3} << 29, uint64_t{8} << 30, true};
    device.mWaveOpsSupported = false;
    device.mMaxBufferSize = 134217727;
    EXPECT_EQ(device.GetDescription(), "Fake Device:\n  Max Texture Size: 16384\n  Max Buffer Size: 127Mb\n"
                                       "  Features: -WaveOps\n  Thread Contexts Count: 1\n"
                                       "  Available Video Memory: 1.5Gb/8.0Gb");

    // With invalid memory info the video memory line is left out entirely.
    device.mVideoMemoryInfo.valid = false;
    EXPECT_THAT(device.GetDescription(), ::testing::Not(HasSubstr("Video Memory")));
}

TEST_F(DeviceTest, BaseRenderPassKeepsTheDescription)
{
    RenderPassDescription description;
    description.colorAttachmentsCount = 2;
    description.colorAttachments[1].format = Format::RGBA16Float;
    // The qualified calls reach Device's own implementations, not the fake's overrides. The base
    // render pass only stores its name and description, and the base memory queries report
    // invalid.
    const OwningPtr<RenderPass> pass = device.Device::CreateRenderPass("Pass", description);
    EXPECT_EQ(pass->GetName(), "Pass");
    EXPECT_EQ(pass->mDescription.colorAttachmentsCount, 2);
    EXPECT_EQ(pass->mDescription.colorAttachments[1].format, Format::RGBA16Float);
    EXPECT_FALSE(device.Device::GetVideoMemoryInfo().valid);
    EXPECT_FALSE(device.Device::GetMemoryUsage().valid);
}

TEST(RenderWithDevicesTest, DescriptionAndAnyDevice)
{
    test::FakeRender render;
    // The render's description is its device's, and the fake device starts with 1024 resource
    // descriptors per context heap.
    EXPECT_EQ(render.GetAnyDevice(), &render.GetFakeDevice());
    EXPECT_EQ(render.GetDescription(), render.GetFakeDevice().GetDescription());
    EXPECT_EQ(render.GetFakeDevice().mDescriptorHeapSizes.cbvSrvUav, 1024);
}

} // namespace
} // namespace ko::render
