/*
 * Checks that, within one ABOUT call, the plug-in's clip info getter and clip content provider
 * read layers through one shared checkout of the host's layer parameters, and that ending the call
 * checks each of them back in. SetUp scripts a manager with a source layer at parameter 1 and a
 * second layer at parameter 2, then runs global set-up. TearDown sets down and requires both the
 * layer books and the host books to be balanced.
 */
#include "AE/ChainPlugin.h"
#include "Parameters/ParameterFakes.h"
#include "Render/Fake/FakeRender.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/InputClipRequest.h>
#include <PluginBase/Parameters/ClipContentProvider.h>
#include <PluginBase/Parameters/ClipInfoGetter.h>

#include <GlimmerholdHost/EffectHost.h>
#include <GlimmerholdHost/Layers.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko::test {
namespace {

using ::testing::IsEmpty;

// The chain plug-in with a source layer and a second layer parameter, driven by the host stand-in
// whose layers serve them.
class PluginClipsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset first so scripted hooks left by an earlier test cannot reach this test's set-up.
        ChainScript::Get().Reset();
        ChainScript::Get().mManager = [] {
            return MakeOwningAs<ParametersManagerBase, TestManager>(
                Document({Param("SourceClip", 1), Param("Clip", 2)}));
        };
        ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
    }

    void TearDown() override
    {
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        // An empty audit means every layer checked out during the test was checked back in.
        EXPECT_THAT(mLayers.Audit(), IsEmpty());
        EXPECT_THAT(mHost.Audit(), IsEmpty());
        ChainScript::Get().Reset();
    }

    TempDir mConfig;
    // Declared after mConfig because its initialiser reads mConfig's path. Members are destroyed
    // in reverse order, so the host goes away before the environment variable is restored.
    ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    FakeRenderAsVulkan mFakeRender;
    host::EffectHost mHost{host::Module::FromEntryPoints(&EffectMainAE)};
    host::Layers mLayers{mHost};
};

// The plug-in's clip factories share the call's checkout cache, which the call's end checks in.
TEST_F(PluginClipsTest, ClipFactoriesReadTheCallsCheckedOutLayers)
{
    host::Image source = host::Image::Filled(5, 3, {1.0f, 1.0f, 0.0f, 0.0f});
    // The offset origin is what GetSourceRect must report as x, which is 2 here.
    source.mOriginX = 2;
    mLayers.SetLayer(0, source);
    // Layer 1 is left empty, which is why HasRect(1) below must be false.
    mLayers.SetNoLayer(1);
    ChainScript::Get().mAbout = [&](ChainPlugin& plugin) {
        const OwningPtr<ClipInfoGetter> info = plugin.MakeClipInfoGetter();
        const OwningPtr<ClipContentProvider> content = plugin.MakeClipContentProvider();
        EXPECT_TRUE(info->HasSourceRect());
        EXPECT_EQ(info->GetSourceRect().x, 2);
        EXPECT_FALSE(info->HasRect(1));
        InputClipRequest request;
        request.mFrames = {GetCurrentTime()};
        const OwningPtr<ImageInfo> image = content->MakeContent(request, 0, 0);
        EXPECT_EQ(image->mWidth, 5);
        // There are two checkouts, one per layer parameter, even though both the getter and the
        // provider read layer 0. The second read shares the call's checkout cache.
        EXPECT_EQ(mLayers.ParamCheckoutCount(), 2);
    };
    EXPECT_EQ(mHost.Send(PF_Cmd_ABOUT), PF_Err_NONE) << mHost.LastMessage();
    // Counted after Send returns, once the call has ended, and both checkouts are checked in by
    // then.
    EXPECT_EQ(mLayers.ParamCheckinCount(), 2);
}

} // namespace
} // namespace ko::test
