/*
 * Tests GatherInputClips, which asks a ClipContentProvider for one image per frame of each image
 * request and stores the images by clip index. The counting provider logs each call and tracks
 * live images through the OwningPtr deleter. Tests can therefore check which frames were asked for
 * and that every image is released along with the gathered map.
 */
#include <PluginBase/InputClips.h>
#include <PluginBase/Parameters/ClipContentProvider.h>

#include "Parameters/ParameterFakes.h"

#include <fmt/format.h>

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Makes an image per call whose width tells the call's number; counts the images still alive.
class CountingProvider : public ClipContentProvider {
public:
    OwningPtr<ImageInfo> MakeContent(const InputClipRequest& request, int32_t requestIndex,
                                     int32_t frameIndex) override
    {
        mCalls.push_back(fmt::format("{} {} {}", request.mIndex, requestIndex, frameIndex));
        ImageInfo image;
        image.mWidth = static_cast<int32_t>(mCalls.size());
        ++mAlive;
        // The deleter lowers mAlive, so a count above zero after the map is gone means an image
        // was not released.
        return OwningPtr<ImageInfo>(new ImageInfo(image), [this](void* object) {
            --mAlive;
            delete static_cast<ImageInfo*>(object);
        });
    }

    std::vector<std::string> mCalls;
    int mAlive = 0;
};

InputClipRequest Request(int32_t index, ResultClipType type, int frames, bool empty = false)
{
    InputClipRequest request;
    request.mIndex = index;
    request.mResultClipType = type;
    request.mEmpty = empty;
    // One default Time per frame; only the count matters to the gatherer here.
    request.mFrames.assign(static_cast<std::size_t>(frames), Time{});
    return request;
}

class InputClipsTest : public ::testing::Test {
protected:
    InputClipsTest() { mManager.InitFor(HostApplication::AfterEffects); }

    TestManager mManager{Document({Param("SourceClip", 1), Slider(2), Param("Clip", 3)})};
    CountingProvider mProvider;
};

TEST_F(InputClipsTest, ImageRequestsAreGatheredPerFrameInOrder)
{
    const std::vector<InputClipRequest> requests{
        Request(0, ResultClipType::HostTexture, 1),
        Request(2, ResultClipType::HostImages, 2),
        Request(0, ResultClipType::HostImages, 1, true),
        Request(2, ResultClipType::PluginTexture, 1),
    };
    {
        GatheredClips clips;
        GatherInputClips(clips, mProvider, mManager, requests);
        // Only the non-empty HostImages request reaches the provider, once per frame: clip 2,
        // request 1, frames 0 and 1.
        EXPECT_THAT(mProvider.mCalls, ElementsAre("2 1 0", "2 1 1"));
        ASSERT_EQ(clips.size(), 2u);
        ASSERT_EQ(clips.at(2).size(), 2u);
        EXPECT_EQ(clips.at(2)[0]->mWidth, 1);
        EXPECT_EQ(clips.at(2)[1]->mWidth, 2);
        // Clip 0 still gets an entry, but with no images.
        EXPECT_THAT(clips.at(0), IsEmpty());
    }
    EXPECT_EQ(mProvider.mAlive, 0);
}

TEST_F(InputClipsTest, ImageRequestOutsideTheDescriptionIsRefused)
{
    GatheredClips clips;
    const std::vector<InputClipRequest> requests{Request(2, ResultClipType::HostImages, 1),
                                                 Request(3, ResultClipType::HostImages, 1)};
    // The first request was gathered before the second threw; its image stays in clips until they
    // are cleared.
    EXPECT_THROW(GatherInputClips(clips, mProvider, mManager, requests), std::out_of_range);
    EXPECT_EQ(clips.at(2).size(), 1u);
    clips.clear();
    EXPECT_EQ(mProvider.mAlive, 0);
}

TEST_F(InputClipsTest, NoRequestsGatherNothing)
{
    GatheredClips clips;
    GatherInputClips(clips, mProvider, mManager, {});
    EXPECT_THAT(clips, IsEmpty());
    EXPECT_THAT(mProvider.mCalls, IsEmpty());
}

} // namespace
} // namespace ko::test
