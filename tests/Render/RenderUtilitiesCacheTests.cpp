/*
 * Tests the per-device RenderUtilitiesCache: sampler descriptors cached by sampler description,
 * clear render passes cached by format, and typed slots built on demand. Samplers are created
 * through the fake device and written into one-slot ranges of the current thread context's sampler
 * heap, so a context guard must be active before any sampler request. The slot test uses a
 * standalone cache and objects that log their destruction. It shows that each type's factory runs
 * once and that slots are released in reverse order of creation.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/RenderUtilitiesCache.h>
#include <PluginBase/Render/Sampler.h>

#include "Render/Fake/FakeRender.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ko::render {
namespace {

using ::testing::ElementsAre;

class RenderUtilitiesCacheTest : public ::testing::Test {
protected:
    // The sampler heap belongs to the context the guard made current. The reference dynamic_cast
    // throws std::bad_cast if that heap is another type.
    DescriptorHeapGeneral& SamplerHeap()
    {
        return dynamic_cast<DescriptorHeapGeneral&>(*device.GetCurrentThreadContext().mSamplerHeap);
    }

    test::FakeRender render;
    test::FakeDevice& device = render.GetFakeDevice();
    // Declared after device, so it is built once the device exists and destroyed before it.
    // Sampler requests rely on the current context it sets.
    CurrentThreadContextGuard guard{device, kContextKindHighQuality};
    RenderUtilitiesCache& utilities = device.GetRenderUtilities();
};

TEST_F(RenderUtilitiesCacheTest, EqualSamplerDescriptionsShareOneDescriptor)
{
    SamplerDescription linear;
    linear.minFilter = linear.magFilter = linear.mipFilter = Filter::Linear;
    DescriptorRange* range = utilities.GetSampler(device, linear);
    EXPECT_EQ(utilities.GetSampler(device, linear), range);
    // Two requests with equal descriptions took a single descriptor from the heap.
    EXPECT_EQ(SamplerHeap().GetFreeCount(), SamplerHeap().GetCapacity() - 1);

    Sampler* sampler = dynamic_cast<DescriptorRangeGeneral&>(*range).GetSamplerView(0);
    // The sampler's name lists the fields set on the description, with their numeric values.
    EXPECT_EQ(sampler->GetName(), "{minFilter=1,magFilter=1,mipFilter=1,}");
    EXPECT_EQ(sampler->mDescription.minFilter, Filter::Linear);

    SamplerDescription wrapped;
    wrapped.maxAnisotropy = 4;
    wrapped.addressW = AddressMode::Wrap;
    EXPECT_NE(utilities.GetSampler(device, wrapped), range);
    // A different description gets its own descriptor, and its creation is logged with its own
    // text.
    EXPECT_THAT(device.Calls(), ::testing::Contains("CreateSampler {maxAnisotropy=4,addressW=0,}"));
}

TEST_F(RenderUtilitiesCacheTest, TheDefaultSamplerIsKeyedByTheEmptyText)
{
    DescriptorRange* range = utilities.GetSampler(device, {});
    // The default description gives an empty name, yet it is cached like any other: a second
    // request makes no new sampler.
    EXPECT_EQ(dynamic_cast<DescriptorRangeGeneral&>(*range).GetSamplerView(0)->GetName(), "");
    EXPECT_EQ(utilities.GetSampler(device, {}), range);
    EXPECT_EQ(device.CountCalls("CreateSampler"), 1);
}

TEST_F(RenderUtilitiesCacheTest, AFailedSamplerLeavesNothingBehind)
{
    device.FailOn("CreateSampler");
    EXPECT_THROW(utilities.GetSampler(device, {}), RenderException);
    // The descriptor taken for the failed sampler went back to the heap, so the free count equals
    // the capacity again.
    EXPECT_EQ(SamplerHeap().GetFreeCount(), SamplerHeap().GetCapacity());
    device.StopFailing();

    DescriptorRange* range = utilities.GetSampler(device, {});
    // After failing stops, the same description succeeds and the slot holds a sampler view.
    EXPECT_EQ(dynamic_cast<DescriptorRangeGeneral&>(*range).GetDescriptorKind(0), DescriptorKindGeneral::SamplerView);
}

TEST_F(RenderUtilitiesCacheTest, ClearRenderPassPerFormat)
{
    RenderPass* pass = utilities.GetClearRenderPass(device, Format::RGBA16Float);
    EXPECT_EQ(utilities.GetClearRenderPass(device, Format::RGBA16Float), pass);
    EXPECT_NE(utilities.GetClearRenderPass(device, Format::RGBA8Unorm), pass);
    // One pass per format: the repeat for RGBA16Float reuses the first pass, and RGBA8Unorm adds a
    // second.
    EXPECT_EQ(device.CountCalls("CreateRenderPass"), 2);

    EXPECT_EQ(pass->GetName(), "ClearRenderPass");
    const RenderPassDescription& description = pass->mDescription;
    // The pass has a single color attachment of the requested format, cleared to zeros and moved
    // from Common to UnorderedAccess. It has no depth or stencil attachment and uses one sample.
    EXPECT_EQ(description.colorAttachmentsCount, 1);
    EXPECT_EQ(description.colorAttachments[0].format, Format::RGBA16Float);
    EXPECT_EQ(description.colorAttachments[0].loadAction, LoadAction::Clear);
    EXPECT_EQ(description.colorAttachments[0].initialState, TextureState::Common);
    EXPECT_EQ(description.colorAttachments[0].finalState, TextureState::UnorderedAccess);
    EXPECT_EQ(description.colorAttachments[0].clearColor, (ClearColor{0, 0, 0, 0}));
    EXPECT_EQ(description.depthAttachment.format, Format::Unknown);
    EXPECT_EQ(description.stencilAttachment.format, Format::Unknown);
    EXPECT_EQ(description.sampleCount, 1);
    EXPECT_EQ(description.sampleQuality, 0);
}

// Appends its name to a shared log when destroyed, so the log's order records the cache's release
// order.
struct Tracked {
    Tracked(std::vector<std::string>& log, std::string name)
        : mLog(log)
        , mName(std::move(name))
    {
    }
    ~Tracked() { mLog.push_back(mName); }
    std::vector<std::string>& mLog;
    std::string mName;
};
// Two distinct types, because the cache keys its slots by type.
struct FirstUtility : Tracked {
    using Tracked::Tracked;
};
struct SecondUtility : Tracked {
    using Tracked::Tracked;
};

TEST(RenderUtilitiesCacheSlotTest, SlotsAreMadeOnceAndReleasedInReverseOrder)
{
    std::vector<std::string> released;
    {
        RenderUtilitiesCache cache;
        int made = 0;
        FirstUtility& first = cache.GetSlot<FirstUtility>([&] {
            ++made;
            return MakeOwning<FirstUtility>(released, "first");
        });
        cache.GetSlot<SecondUtility>([&] { return MakeOwning<SecondUtility>(released, "second"); });
        // Asking for the same type again returns the first object without calling the new factory,
        // so made stays 1 and the "again" object is never built.
        EXPECT_EQ(&cache.GetSlot<FirstUtility>([&] {
            ++made;
            return MakeOwning<FirstUtility>(released, "again");
        }),
                  &first);
        EXPECT_EQ(made, 1);
    }
    // When the cache was destroyed at the end of the block, it released the later slot first.
    EXPECT_THAT(released, ElementsAre("second", "first"));
}

} // namespace
} // namespace ko::render
