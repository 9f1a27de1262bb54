/*
 * Checks how the After Effects file path and clip parameters map to layers of a fake project. A
 * path is read from the chosen layer's footage, and a path is written by choosing an existing
 * layer, adding a layer for a project item, or importing a file. The fixture builds a composition
 * with layers of several kinds and defines the controls in SetUp. It picks a layer directly
 * through the fake effect streams with Chosen. Reads and writes go through the real getters and
 * setter built inside ABOUT, and the fake's call counts and fault table show which host calls and
 * stream writes happened.
 */
#include "AE/ParamsHostFixture.h"
#include "Parameters/ParameterFakes.h"

#include <PluginBase/AE/ParameterCurrentValueGetterAE.h>
#include <PluginBase/AE/ParameterTemporalValueGetterAE.h>
#include <PluginBase/AE/ParameterValueSetterAE.h>
#include <PluginBase/Parameters/ParameterDescription.h>

#include <algorithm>

namespace ko::test {
namespace {

using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Host slots of the file path and the clip. GetDescription and Chosen both take these same
// numbers, and slot 0 is the input.
constexpr int kFilePath = 1;
constexpr int kClip = 2;
// Messages the getters leave when reporting errors: one for a layer without footage, one for
// footage that is not an imported file.
constexpr const char* kNotFootage = "Failed to get a path: the layer must be of type footage";
constexpr const char* kNotAFile = "Failed to get a path: the footage is not an imported file";

// Host slots: 1 a file path (its buttons skipped), 2 a clip.
std::vector<json> LayerControls()
{
    // The file path's open and reset buttons are at list positions 3 and 4 and are left out of the
    // host's list, which is why the clip takes slot 2.
    return {Param("SourceClip", 1),
            Param("FilePath", 2,
                  {{"openButtonIndex", 3},
                   {"resetButtonIndex", 4},
                   {"openDialog", {{"caption", "Pick a texture"}, {"filters", json::array()}}}}),
            Param("Clip", 3),
            Param("Button", 4, {{"label", Value("Open")}}),
            Param("Button", 5, {{"label", Value("Reset")}})};
}

// The effect's layer "Glow" on top of a composition that also shows a.png, a solid, a
// precomposition, a text layer and a ten-frame image sequence; b.png is in the project's "Sources"
// folder but in no composition.
class ParameterLayerAETest : public ParamsHostTest {
protected:
    // After this the composition holds six layers counting Glow; tests compare against that count
    // to see whether a layer was added.
    ParameterLayerAETest()
    {
        host::Project& project = mAegp.GetProject();
        host::Item& sources = project.AddFolder("Sources");
        mFileLayer = &AddLayerOf(project.AddFootageItem("a.png", u"/media/a.png", 64, 64, &sources));
        mProjectOnly = &project.AddFootageItem("b.png", u"/media/b.png", 64, 64, &sources);
        // The solid's footage has an empty path, so it reads as footage that is not an imported
        // file.
        mSolidLayer = &AddLayerOf(project.AddFootageItem("Black Solid", u"", 64, 64));
        mPrecompLayer = &AddLayerOf(*project.AddComp("Pre", 64, 64).mItem);
        mTextLayer = &project.AddLayer(*mComp, "Title", AEGP_ObjectType_TEXT);
        std::vector<std::u16string> frames;
        // Builds f0.png to f9.png; u'0' + frame gives one digit because frame stays below 10.
        for (int frame = 0; frame < 10; ++frame) {
            frames.push_back(u"/media/seq/f" + std::u16string(1, static_cast<char16_t>(u'0' + frame)) + u".png");
        }
        mSequenceLayer = &AddLayerOf(project.AddSequenceItem("f[0-9].png", frames, 64, 64));
    }

    void SetUp() override { ASSERT_EQ(SetUpParameters(LayerControls()), PF_Err_NONE) << mHost.LastMessage(); }

    host::Layer& AddLayerOf(host::Item& item)
    {
        return mAegp.GetProject().AddLayer(*mComp, item.mName, AEGP_ObjectType_AV, &item);
    }

    // Returns the chosen layer ID of the effect's stream at that host slot by reference, so a test
    // chooses a layer by assigning to it; 0 chooses none.
    AEGP_LayerIDVal& Chosen(int hostIndex)
    {
        return mAegp.GetProject().EffectStreams().at(hostIndex).mValue.layer_id;
    }

    // Counts how often the fake host saw a named call, or 0 if it never did.
    int Calls(const std::string& function)
    {
        const auto& calls = mHost.GetFaults().Calls();
        const auto found = calls.find(function);
        return found == calls.end() ? 0 : found->second;
    }
    // Counts stream value writes; a set that changes nothing adds none.
    int StreamWrites() { return Calls("AEGP Stream Suite.AEGP_SetStreamValue"); }

    std::vector<std::string> LayerNames() const
    {
        std::vector<std::string> names;
        for (const host::Layer* layer : mComp->mLayers) {
            names.push_back(layer->mName);
        }
        return names;
    }

    // Runs read with both getters inside ABOUT.
    PF_Err Read(std::function<void(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&)> read)
    {
        return WithParams([&](ParamsPlugin& plugin) {
            const ParameterCurrentValueGetterAE current(Manager(plugin), plugin.GetSpatialValues(), GetParamsArray());
            const ParameterTemporalValueGetterAE temporal(Manager(plugin), plugin.GetSpatialValues());
            read(current, temporal);
        });
    }

    // Sets the file path parameter to path inside ABOUT.
    PF_Err SetPath(const std::filesystem::path& path)
    {
        return WithParams([&](ParamsPlugin& plugin) {
            const ParameterValueSetterAE setter(Manager(plugin), plugin.GetSpatialValues());
            setter.DoSetFilePath(setter.GetDescription(kFilePath), path);
        });
    }

    // Clears the file path parameter inside ABOUT.
    PF_Err ClearPath()
    {
        return WithParams([&](ParamsPlugin& plugin) {
            const ParameterValueSetterAE setter(Manager(plugin), plugin.GetSpatialValues());
            setter.DoClearFilePath(setter.GetDescription(kFilePath));
        });
    }

    // Filled by the constructor; tests use them to choose a layer or to check a new layer's
    // source.
    host::Layer* mFileLayer = nullptr;
    host::Item* mProjectOnly = nullptr;
    host::Layer* mSolidLayer = nullptr;
    host::Layer* mPrecompLayer = nullptr;
    host::Layer* mTextLayer = nullptr;
    host::Layer* mSequenceLayer = nullptr;
};

TEST_F(ParameterLayerAETest, APathIsReadFromTheChosenLayersFootage)
{
    struct Case {
        const char* name;
        host::Layer* layer;
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"no layer", nullptr, "", ""},
        {"a file", mFileLayer, "/media/a.png", ""},
        {"a solid", mSolidLayer, "", kNotAFile},
        {"a precomposition", mPrecompLayer, "", kNotFootage},
        {"a text layer", mTextLayer, "", kNotFootage},
    };
    // Each case is read twice, with and without error reports. The paths and the clip check must
    // match both times; only the message may differ.
    for (const Case& c : cases) {
        Chosen(kFilePath) = c.layer ? c.layer->mId : 0;
        for (const bool reportErrors : {true, false}) {
            const auto read = [&](const ParameterCurrentValueGetter& current,
                                  const ParameterTemporalValueGetter& temporal) {
                const ParameterDescription& filePath = current.GetDescription(kFilePath);
                EXPECT_EQ(current.DoGetFilePath(filePath, reportErrors), c.path) << c.name;
                EXPECT_EQ(temporal.DoGetFilePath(filePath, GetCurrentTime(), reportErrors), c.path) << c.name;
                // A chosen layer counts as a clip even when no path can be read from it.
                EXPECT_EQ(current.DoHasClip(filePath), c.layer != nullptr) << c.name;
            };
            ASSERT_EQ(Read(read), PF_Err_NONE) << c.name;
            // With reports off the message stays empty. With them on, a solid gets the file
            // message and a precomposition or text layer gets the footage message.
            EXPECT_EQ(mHost.LastMessage(), reportErrors ? c.message : "") << c.name;
        }
    }
}

TEST_F(ParameterLayerAETest, TheInputAlwaysHasALayerAndAClipMayHaveNone)
{
    Chosen(kClip) = 0;
    ASSERT_EQ(Read([](const ParameterCurrentValueGetter& current, const ParameterTemporalValueGetter& temporal) {
                  // Description 0 is the input layer, which has a clip although the test chose no
                  // layer for it.
                  EXPECT_TRUE(current.DoHasClip(current.GetDescription(0)));
                  EXPECT_TRUE(temporal.DoHasClip(current.GetDescription(0), GetCurrentTime()));
                  EXPECT_FALSE(current.DoHasClip(current.GetDescription(kClip)));
                  // With no clip chosen, the path is empty and no message is left.
                  EXPECT_EQ(current.DoGetClipFilePath(current.GetDescription(kClip)), "");
              }),
              PF_Err_NONE)
        << mHost.LastMessage();
    EXPECT_EQ(mHost.LastMessage(), "");

    Chosen(kClip) = mFileLayer->mId;
    ASSERT_EQ(Read([](const ParameterCurrentValueGetter& current, const ParameterTemporalValueGetter&) {
                  EXPECT_TRUE(current.DoHasClip(current.GetDescription(kClip)));
                  EXPECT_EQ(current.DoGetClipFilePath(current.GetDescription(kClip)), "/media/a.png");
              }),
              PF_Err_NONE);
}

TEST_F(ParameterLayerAETest, AnImageSequenceGivesOnePathPerFrameInOrder)
{
    std::vector<std::filesystem::path> expected;
    for (int frame = 0; frame < 10; ++frame) {
        expected.emplace_back("/media/seq/f" + std::to_string(frame) + ".png");
    }
    Chosen(kFilePath) = mSequenceLayer->mId;
    ASSERT_EQ(Read([&](const ParameterCurrentValueGetter& current, const ParameterTemporalValueGetter& temporal) {
                  const ParameterDescription& filePath = current.GetDescription(kFilePath);
                  // Both getters list the ten frames in frame order.
                  EXPECT_THAT(current.DoGetFilePaths(filePath, true), ElementsAreArray(expected));
                  EXPECT_THAT(temporal.DoGetFilePaths(filePath, GetCurrentTime(), true), ElementsAreArray(expected));
              }),
              PF_Err_NONE)
        << mHost.LastMessage();

    Chosen(kFilePath) = mFileLayer->mId;
    ASSERT_EQ(Read([](const ParameterCurrentValueGetter& current, const ParameterTemporalValueGetter&) {
                  EXPECT_THAT(current.DoGetFilePaths(current.GetDescription(kFilePath), true),
                              ElementsAre(std::filesystem::path("/media/a.png")));
              }),
              PF_Err_NONE);

    Chosen(kFilePath) = mSolidLayer->mId;
    ASSERT_EQ(Read([](const ParameterCurrentValueGetter& current, const ParameterTemporalValueGetter&) {
                  // A solid gives no path at all and leaves the not-a-file message.
                  EXPECT_TRUE(current.DoGetFilePaths(current.GetDescription(kFilePath), true).empty());
              }),
              PF_Err_NONE);
    EXPECT_EQ(mHost.LastMessage(), kNotAFile);
}

TEST_F(ParameterLayerAETest, TheCurrentLayersOwnPathChangesNothing)
{
    Chosen(kFilePath) = mFileLayer->mId;
    const int writes = StreamWrites();
    // Setting the path of the layer already chosen writes no stream and adds no layer.
    ASSERT_EQ(SetPath("/media/a.png"), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(StreamWrites(), writes);
    EXPECT_EQ(Chosen(kFilePath), mFileLayer->mId);
    EXPECT_EQ(mComp->mLayers.size(), 6u);
}

TEST_F(ParameterLayerAETest, APathAnotherLayerShowsChoosesThatLayer)
{
    const std::size_t items = mAegp.GetProject().Items().size();
    // a.png already has a layer, so that layer is chosen without importing an item or adding a
    // layer.
    ASSERT_EQ(SetPath("/media/a.png"), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(Chosen(kFilePath), mFileLayer->mId);
    EXPECT_EQ(mComp->mLayers.size(), 6u);
    EXPECT_EQ(mAegp.GetProject().Items().size(), items);
}

TEST_F(ParameterLayerAETest, AFileOfTheProjectGetsALayerBelowTheEffectsWithItsVideoOff)
{
    // The effect's layer is not on top, so the new layer must be moved below it.
    std::rotate(mComp->mLayers.begin(), mComp->mLayers.begin() + 1, mComp->mLayers.begin() + 2);
    ASSERT_EQ(LayerNames()[1], "Glow");
    const std::size_t items = mAegp.GetProject().Items().size();

    // b.png is in the project but in no layer, so a layer of it is added right below Glow with its
    // video off, and it is chosen; no item is imported.
    ASSERT_EQ(SetPath("/media/b.png"), PF_Err_NONE) << mHost.LastMessage();
    ASSERT_EQ(mComp->mLayers.size(), 7u);
    EXPECT_EQ(LayerNames()[1], "Glow");
    const host::Layer& added = *mComp->mLayers[2];
    EXPECT_EQ(added.mSource, mProjectOnly);
    EXPECT_EQ(added.mFlags & AEGP_LayerFlag_VIDEO_ACTIVE, 0);
    EXPECT_EQ(Chosen(kFilePath), added.mId);
    EXPECT_EQ(mAegp.GetProject().Items().size(), items);
}

TEST_F(ParameterLayerAETest, ANewFileIsImportedIntoThePlugInsFolder)
{
    // Both imports must go into one folder made at the project root.
    ParamsScript::Get().mFootageFolder = "Imports";
    ASSERT_EQ(SetPath("/media/new.png"), PF_Err_NONE) << mHost.LastMessage();
    ASSERT_EQ(SetPath("/media/other.png"), PF_Err_NONE) << mHost.LastMessage();

    const std::vector<host::Item*>& items = mAegp.GetProject().Items();
    const auto isNamed = [](const std::string& name) {
        return [name](const host::Item* item) { return item->mName == name; };
    };
    const auto named = [&](const std::string& name) {
        return *std::find_if(items.begin(), items.end(), isNamed(name));
    };
    EXPECT_EQ(std::count_if(items.begin(), items.end(), isNamed("Imports")), 1);
    host::Item* folder = named("Imports");
    EXPECT_EQ(folder->mType, AEGP_ItemType_FOLDER);
    EXPECT_EQ(folder->mParent, &mAegp.GetProject().Root());
    EXPECT_EQ(named("new.png")->mParent, folder);
    EXPECT_EQ(named("other.png")->mParent, folder);
    // Two new layers make 6 + 2. Each is placed right below Glow, so the later one sits at index
    // 1.
    EXPECT_EQ(mComp->mLayers.size(), 8u);
    EXPECT_EQ(LayerNames()[0], "Glow");
    EXPECT_EQ(LayerNames()[1], "other.png");
    EXPECT_EQ(Chosen(kFilePath), mComp->mLayers[1]->mId);
}

TEST_F(ParameterLayerAETest, AnEmptyFolderNameImportsIntoTheRootFolder)
{
    // With no folder name set, the import goes into the root folder and adds exactly one item.
    const std::size_t items = mAegp.GetProject().Items().size();
    ASSERT_EQ(SetPath("/media/new.png"), PF_Err_NONE) << mHost.LastMessage();
    const std::vector<host::Item*>& after = mAegp.GetProject().Items();
    ASSERT_EQ(after.size(), items + 1);
    EXPECT_EQ(after.back()->mName, "new.png");
    EXPECT_EQ(after.back()->mParent, &mAegp.GetProject().Root());
}

TEST_F(ParameterLayerAETest, AFileTheCompositionCannotTakeKeepsTheLayer)
{
    Chosen(kFilePath) = mFileLayer->mId;
    // b.png cannot be added to the composition, so the set still returns no error but keeps the
    // layer chosen before.
    mProjectOnly->mAddable = false;
    ASSERT_EQ(SetPath("/media/b.png"), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(Chosen(kFilePath), mFileLayer->mId);
    EXPECT_EQ(mComp->mLayers.size(), 6u);
}

TEST_F(ParameterLayerAETest, AnEmptyPathOrAClearChoosesNoLayer)
{
    // With no layer chosen, an empty path and a clear both write nothing.
    const int writes = StreamWrites();
    ASSERT_EQ(SetPath(""), PF_Err_NONE) << mHost.LastMessage();
    ASSERT_EQ(ClearPath(), PF_Err_NONE);
    EXPECT_EQ(StreamWrites(), writes);

    Chosen(kFilePath) = mFileLayer->mId;
    // With a layer chosen, an empty path chooses none (0).
    ASSERT_EQ(SetPath(""), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(Chosen(kFilePath), 0);

    Chosen(kFilePath) = mFileLayer->mId;
    ASSERT_EQ(ClearPath(), PF_Err_NONE)
        << mHost.LastMessage();
    // A clear also chooses none and adds no layer.
    EXPECT_EQ(Chosen(kFilePath), 0);
    EXPECT_EQ(mComp->mLayers.size(), 6u);
}

TEST_F(ParameterLayerAETest, AFailedImportGivesTheFootageBackAndKeepsTheLayer)
{
    Chosen(kFilePath) = mFileLayer->mId;
    // The refused import's error is returned and the message names the call. The chosen layer and
    // the layer count stay as they were.
    mHost.GetFaults().FailNextCall("AEGP Footage Suite.AEGP_AddFootageToProject", PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(SetPath("/media/new.png"), PF_Err_OUT_OF_MEMORY);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("AEGP_AddFootageToProject"));
    EXPECT_EQ(Chosen(kFilePath), mFileLayer->mId);
    EXPECT_EQ(mComp->mLayers.size(), 6u);
}

} // namespace
} // namespace ko::test
