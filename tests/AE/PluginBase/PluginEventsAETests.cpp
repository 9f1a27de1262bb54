/*
 * Drives the chain plug-in's event handling through EffectMainAE, using the host's user-interface
 * helper to open effect and composition windows, draw in them, click them and close them. The
 * constructor scripts a manager with four parameters and a changed handler on index 1 that records
 * each call in the script's call list. Through Calls(), tests then read which getters, setters and
 * handlers each event ran. SetUp runs global set-up; TearDown sets down and requires both the UI
 * books and the host books to be balanced.
 */
#include "AE/ChainPlugin.h"
#include "Parameters/ParameterFakes.h"
#include "Render/Fake/FakeRender.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Parameters/Custom/EmbeddedContentProvider.h>

#include <GlimmerholdHost/EffectHost.h>
#include <GlimmerholdHost/UserInterface.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using nlohmann::json;

// The chain plug-in's own event operation driven through EffectMain by the host stand-in's user
// interface, over the logo, a text parameter and a skipped image.
class PluginEventsTest : public ::testing::Test {
protected:
    PluginEventsTest()
    {
        ChainScript::Get().Reset();
        // Scripted in the constructor so it is in place when SetUp runs global set-up.
        ChainScript::Get().mManager = [this] {
            auto manager = MakeOwningAs<ParametersManagerBase, TestManager>(
                Document({Param("SourceClip", 1), Param("VersionInfo", 2),
                          Param("Custom", 3, {{"valueType", "Text"}, {"default", ""}}),
                          Param("ImagePreview", 4,
                                {{"showControlIndex", -1}, {"masterControlIndexes", json::array()},
                                 {"height", Value(20)}, {"flags", {"Skip"}}})}));
            // Records "changed" with the position it is given, which the click tests expect to be
            // 1.
            manager->RegisterParameterChangedHandler(
                1, [](const ParameterCurrentValueGetter&, const ParameterValueSetter&, int32_t position) {
                    ChainScript::Get().mCalls.push_back(fmt::format("changed {}", position));
                });
            return manager;
        };
    }

    ~PluginEventsTest() override { ChainScript::Get().Reset(); }

    void SetUp() override { ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage(); }

    void TearDown() override
    {
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_THAT(mUI.Audit(), IsEmpty());
        EXPECT_THAT(mHost.Audit(), IsEmpty());
    }

    static std::vector<std::string>& Calls() { return ChainScript::Get().mCalls; }

    TempDir mConfig;
    ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    FakeRenderAsVulkan mFakeRender;
    host::EffectHost mHost{host::Module::FromEntryPoints(&EffectMainAE)};
    host::UserInterface mUI{mHost};
};

TEST_F(PluginEventsTest, LogoPanelDrawsAndEachClickRunsTheChangedHandler)
{
    // Opening the context is itself an event that the plug-in must mark handled.
    const PF_ContextH context = mUI.OpenContext(PF_Window_EFFECT, 200, 60);
    EXPECT_TRUE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
    // Gives parameter 1 a control area in the effect window, so both the draw and the double-click
    // at (100, 20) reach it.
    mUI.SetEffectArea(context, {1, PF_EA_CONTROL, {5, 5, 185, 47}, {}});
    ASSERT_EQ(mUI.Draw(context), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_TRUE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
    // Drawing reads values only.
    EXPECT_THAT(Calls(), ElementsAre("getter"));

    Calls().clear();
    ASSERT_EQ(mUI.DoubleClick(context, {100, 20}), PF_Err_NONE) << mHost.LastMessage();
    // A double-click arrives as two clicks, and each one reads, sets and runs the changed handler
    // once.
    EXPECT_THAT(Calls(), ElementsAre("getter", "setter", "changed 1", "getter", "setter", "changed 1"));
    EXPECT_EQ(mUI.CloseContext(context), PF_Err_NONE);
}

TEST_F(PluginEventsTest, AnEventWithoutItsRequestIsRefused)
{
    // An EVENT command sent with no event data must be refused before any parameter is read.
    EXPECT_EQ(mHost.Send(PF_Cmd_EVENT), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_THAT(mHost.LastMessage(), ::testing::HasSubstr("EVENT without its request"));
    EXPECT_THAT(Calls(), IsEmpty());
}

TEST_F(PluginEventsTest, WithoutOwnControlsTheOverlayShowsThePanelOnTheComposition)
{
    // Sets down and sets up again so the new mHasOwnInteracts takes effect. TearDown sets this
    // second set-up down.
    ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    ChainScript::Get().mHasOwnInteracts = false;
    ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();

    mUI.Background() = {52000, 52000, 52000};
    const PF_ContextH context = mUI.OpenContext(PF_Window_COMP, 320, 60);
    // Despite this view, the expected panel below sits at the window's origin at full size.
    mUI.SetView(context, 0.5, 40, 30);
    ASSERT_EQ(mUI.Draw(context), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_TRUE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);

    // The panel at the window's origin, 300 wide, with the logo for a light background; the text
    // parameter has no control object and the skipped image no slot.
    const host::Canvas& actual = mUI.GetCanvas(context);
    host::Canvas expected(actual.GetWidth(), actual.GetHeight(), mUI.Background());
    cairo_t* cairo = expected.Cairo();
    // Converts the 16-bit channel values the background uses into cairo's 0..1 range.
    constexpr float kScale = 1.0f / 65535.0f;
    cairo_rectangle(cairo, 0, 0, 300, 42);
    cairo_set_source_rgba(cairo, 52000 * kScale, 52000 * kScale, 52000 * kScale, 1.0f);
    cairo_fill(cairo);
    BinFileLoader files;
    ui::EmbeddedContentProvider provider(&files);
    const ui::Image logo = provider.LoadImage("Assets/LogoLight.png", true);
    std::vector<uint8_t> argb;
    for (int i = 0; i < logo.mWidth * logo.mHeight; ++i) {
        const uint8_t* p = logo.mPixels + 4 * i;
        // Moves each pixel's fourth byte to the front, giving the ARGB order the surface is made
        // with.
        argb.insert(argb.end(), {p[3], p[0], p[1], p[2]});
    }
    cairo_surface_t* surface = host::MakeImageSurface(logo.mWidth, logo.mHeight, 4 * logo.mWidth, 4, argb.data());
    cairo_set_source_surface(cairo, surface, 0, 0);
    cairo_paint(cairo);
    cairo_surface_destroy(surface);
    const std::filesystem::path folder(KO_UI_RENDERS_DIR);
    // Saved for inspection; the result rests only on the snapshot comparison below.
    actual.SavePNG(folder / "OverlayPanel.png");
    expected.SavePNG(folder / "OverlayPanel-expected.png");
    EXPECT_TRUE(actual.Snapshot() == expected.Snapshot());

    // A click on the logo in the panel runs its handler.
    Calls().clear();
    // Point (10, 10) lies on the logo, so one press gives one read, one set and one handler call.
    ASSERT_EQ(mUI.Press(context, {10, 10}), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_THAT(Calls(), ElementsAre("getter", "setter", "changed 1"));
    EXPECT_EQ(mUI.CloseContext(context), PF_Err_NONE);
}

TEST_F(PluginEventsTest, WithOwnControlsTheCompositionHasNone)
{
    const PF_ContextH context = mUI.OpenContext(PF_Window_COMP, 64, 64);
    ASSERT_EQ(mUI.Draw(context), PF_Err_NONE) << mHost.LastMessage();
    // With its own controls, the plug-in leaves composition drawing unhandled and the canvas
    // untouched.
    EXPECT_FALSE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
    EXPECT_TRUE(mUI.GetCanvas(context).Snapshot() ==
                host::Canvas(64, 64, mUI.Background()).Snapshot());
    EXPECT_EQ(mUI.CloseContext(context), PF_Err_NONE);
}

} // namespace
} // namespace ko::test
