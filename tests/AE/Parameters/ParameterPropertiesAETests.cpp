/*
 * Drives the plug-in's parameter-properties calls through a simulated host in two ways: as an
 * editor, where UI changes become PF_UpdateParamUI calls, and as the compositor, where visibility
 * and names live in the effect's dynamic streams. Each test hands its rules to UpdateUI, which
 * stores them in the shared ParamsScript and sends one PF_Cmd_UPDATE_PARAMS_UI. The test then
 * checks the host's recorded UI updates, its definitions or streams, and whether the command's out
 * flags asked for a rerender. Throughout, a real change reaches the host once and forces a
 * rerender, while setting a state the parameter already has sends nothing and leaves the frame
 * alone.
 */
#include "AE/ParamsHostFixture.h"
#include "Parameters/ParameterFakes.h"

#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParameterProperties.h>

#include <cstring>

namespace ko::test {
namespace {

using json = nlohmann::json;
using ::testing::IsEmpty;

// Reads the host's fixed name buffer up to its first zero byte or its full size, whichever comes
// first, so a name that fills the buffer with no terminator still reads without running past it.
std::string ControlName(const PF_ParamDef& def)
{
    return std::string(def.name, strnlen(def.name, sizeof(def.name)));
}

// Host slots: 1 and 2 sliders named "Parameter 2" and "Parameter 3".
class PropertiesHostTest : public ParamsHostTest {
protected:
    using ParamsHostTest::ParamsHostTest;

    void SetUp() override
    {
        // Slot 0 is the source clip, so the two sliders land in host slots 1 and 2; a failed
        // set-up stops the test here, before any rules run.
        ASSERT_EQ(SetUpParameters({Param("SourceClip", 1), Slider(2), Slider(3)}), PF_Err_NONE)
            << mHost.LastMessage();
    }

    // Runs rules as the plug-in's UI rules in one UPDATE_PARAMS_UI.
    PF_Err UpdateUI(std::function<void(const ParameterCurrentValueGetter&, ParameterProperties&)> rules)
    {
        // The rules go into the shared script that the test plug-in reads, so they must be stored
        // before the command is sent, and each later UpdateUI replaces them.
        ParamsScript::Get().mUpdateUI = std::move(rules);
        return mHost.SendWithParams(PF_Cmd_UPDATE_PARAMS_UI);
    }

    // Reads the out flags of the most recent command only, so it must be checked right after the
    // command in question.
    bool ForcedRerender() const { return (mHost.LastOutData().out_flags & PF_OutFlag_FORCE_RERENDER) != 0; }

    // Gives slot 1 the label in one UPDATE_PARAMS_UI and reads it back in the same call.
    PF_Err SetAndGetLabel(const std::string& label, std::string& readBack)
    {
        // Reading back inside the same command shows the name as the plug-in holds it after its
        // own cut.
        return UpdateUI([&](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
            properties.DoSetLabel(getter.GetDescription(1), label);
            readBack = properties.DoGetLabel(getter.GetDescription(1));
        });
    }
};

// Labels and the names the host keeps of them: at most 31 bytes, cut before a character that would
// not fit whole.
struct LabelCase {
    std::string label;
    std::string name;
};
// The first case is cut at 31 bytes. The second is 30 bytes plus a two-byte character, 32 in all,
// so the whole character is dropped rather than split, leaving 30. The last fits as it is.
const LabelCase kLabelCases[] = {
    {std::string(40, 'x'), std::string(31, 'x')},
    {std::string(30, 'y') + "\xC3\xA9", std::string(30, 'y')},
    {"Short", "Short"},
};

class ParameterPropertiesEditorTest : public PropertiesHostTest {
protected:
    // Runs the fixture under the editor's application id, so UI changes reach the host as
    // PF_UpdateParamUI calls.
    ParameterPropertiesEditorTest()
        : PropertiesHostTest(host::kApplIdPremierePro)
    {
    }
};

TEST_F(ParameterPropertiesEditorTest, DisablingIsSentOnceAndAnsweredFromTheCommandsDefinitions)
{
    std::vector<bool> enabled;
    // Disables slot 1 twice with a read in between; that read must already report false, answered
    // from the definitions this command has changed.
    ASSERT_EQ(UpdateUI([&](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
                  const ParameterDescription& slider = getter.GetDescription(1);
                  properties.Enable(slider, false);
                  enabled.push_back(properties.DoIsEnabled(slider));
                  properties.Enable(slider, false);
              }),
              PF_Err_NONE)
        << mHost.LastMessage();
    EXPECT_EQ(enabled, std::vector<bool>{false});
    // A single recorded update shows that the second disable, of a slot already disabled, sent
    // nothing.
    ASSERT_EQ(mHost.Params().UIUpdates().size(), 1u);
    const host::ParamStore::UIUpdate& update = mHost.Params().UIUpdates()[0];
    EXPECT_EQ(update.mIndex, 1);
    EXPECT_EQ(update.mDef.ui_flags & PF_PUI_DISABLED, PF_PUI_DISABLED);
    // Disabling also sends the definition with its twirly collapsed.
    EXPECT_EQ(update.mDef.flags & PF_ParamFlag_COLLAPSE_TWIRLY, PF_ParamFlag_COLLAPSE_TWIRLY);
    EXPECT_TRUE(ForcedRerender());
}

TEST_F(ParameterPropertiesEditorTest, HidingAHiddenParameterSendsNothing)
{
    // Marks slot 2 invisible directly in the host's store, as though it had been hidden earlier.
    mHost.Params().Value(2).ui_flags |= PF_PUI_INVISIBLE;
    ASSERT_EQ(UpdateUI([](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
                  properties.Show(getter.GetDescription(2), false);
              }),
              PF_Err_NONE);
    EXPECT_THAT(mHost.Params().UIUpdates(), IsEmpty());
    EXPECT_FALSE(ForcedRerender());

    // Showing it again is a real change: one update clears the flag and asks for a rerender.
    ASSERT_EQ(UpdateUI([](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
                  properties.Show(getter.GetDescription(2), true);
              }),
              PF_Err_NONE);
    ASSERT_EQ(mHost.Params().UIUpdates().size(), 1u);
    EXPECT_EQ(mHost.Params().Value(2).ui_flags & PF_PUI_INVISIBLE, 0);
    EXPECT_TRUE(ForcedRerender());
}

TEST_F(ParameterPropertiesEditorTest, LabelsAreCutToTheHostsLengthOnACharacterBoundary)
{
    // Each case runs in its own command, and the host's stored name must match what the plug-in
    // read back.
    for (const LabelCase& c : kLabelCases) {
        std::string label;
        ASSERT_EQ(SetAndGetLabel(c.label, label), PF_Err_NONE);
        EXPECT_EQ(label, c.name);
        EXPECT_EQ(ControlName(mHost.Params().Value(1)), c.name);
    }
    // Setting the name a parameter has already sends nothing.
    const std::size_t updates = mHost.Params().UIUpdates().size();
    // The loop leaves slot 1 named Short by the last case, so setting Short again must add no
    // update.
    ASSERT_EQ(UpdateUI([](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
                  properties.DoSetLabel(getter.GetDescription(1), "Short");
              }),
              PF_Err_NONE);
    EXPECT_EQ(mHost.Params().UIUpdates().size(), updates);
}

TEST_F(ParameterPropertiesEditorTest, AFailedUIUpdateFailsTheCommand)
{
    // The next PF_UpdateParamUI call fails with out-of-memory; the command must return that same
    // code, and the message must name the failing call.
    mHost.GetFaults().FailNextCall("PF Param Utils Suite.PF_UpdateParamUI", PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(UpdateUI([](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
                  properties.Enable(getter.GetDescription(1), false);
              }),
              PF_Err_OUT_OF_MEMORY);
    EXPECT_THAT(mHost.LastMessage(), ::testing::HasSubstr("PF_UpdateParamUI"));
}

// The compositor keeps visibility and names in the effect's streams.
class ParameterPropertiesAETest : public PropertiesHostTest {
protected:
    // Uses at, so asking for a slot that has no stream throws instead of adding one.
    host::EffectStream& Stream(int hostIndex) { return mAegp.GetProject().EffectStreams().at(hostIndex); }
    bool Hidden(int hostIndex) { return (Stream(hostIndex).mFlags & AEGP_DynStreamFlag_HIDDEN) != 0; }

    int Calls(const std::string& function)
    {
        const auto& calls = mHost.GetFaults().Calls();
        const auto found = calls.find(function);
        // A function that was never called has no entry and counts as 0, so differences between
        // counts hold from the first call.
        return found == calls.end() ? 0 : found->second;
    }
    int FlagWrites() { return Calls("AEGP Dynamic Stream Suite.AEGP_SetDynamicStreamFlag"); }
    int NameWrites() { return Calls("AEGP Dynamic Stream Suite.AEGP_SetStreamName"); }

    // Hides the parameter at that description position in its own UPDATE_PARAMS_UI.
    PF_Err Hide(int position)
    {
        return UpdateUI([position](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
            properties.Show(getter.GetDescription(position), false);
        });
    }
};

TEST_F(ParameterPropertiesAETest, VisibilityIsTheStreamsHiddenFlag)
{
    // Before any change, the stream carries the name the host gave the slider.
    EXPECT_EQ(Stream(2).mName, "Parameter 3");
    bool visible = true;
    ASSERT_EQ(UpdateUI([&](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
                  properties.Show(getter.GetDescription(2), false);
                  visible = properties.DoIsVisible(getter.GetDescription(2));
              }),
              PF_Err_NONE)
        << mHost.LastMessage();
    EXPECT_FALSE(visible);
    EXPECT_TRUE(Hidden(2));
    EXPECT_FALSE(Hidden(1));
    EXPECT_TRUE(ForcedRerender());
    // In the compositor the hidden flag goes to the stream, not through PF_UpdateParamUI, so no UI
    // update is recorded.
    EXPECT_THAT(mHost.Params().UIUpdates(), IsEmpty());

    // Hiding what is hidden writes nothing and leaves the frame alone.
    const int writes = FlagWrites();
    ASSERT_EQ(Hide(2), PF_Err_NONE);
    EXPECT_EQ(FlagWrites(), writes);
    EXPECT_FALSE(ForcedRerender());

    // Showing it again clears the stream's flag and forces a rerender.
    ASSERT_EQ(UpdateUI([](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
                  properties.Show(getter.GetDescription(2), true);
              }),
              PF_Err_NONE);
    EXPECT_FALSE(Hidden(2));
    EXPECT_TRUE(ForcedRerender());
}

TEST_F(ParameterPropertiesAETest, AMigrationSetsTheHiddenFlagOfAHiddenParameterAnew)
{
    // Sequence setup runs under UI version 1, then the plug-in moves to version 2 while the stream
    // is already hidden, so the next UI command sees a sequence from the older version.
    ParamsScript::Get().mUIVersion = 1;
    ASSERT_EQ(mHost.Send(PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE) << mHost.LastMessage();
    ParamsScript::Get().mUIVersion = 2;
    Stream(2).mFlags = AEGP_DynStreamFlag_HIDDEN;

    int writes = FlagWrites();
    ASSERT_EQ(Hide(2), PF_Err_NONE) << mHost.LastMessage();
    // Although the stream was already hidden, the migration writes the flag twice and forces a
    // rerender.
    EXPECT_EQ(FlagWrites() - writes, 2);
    EXPECT_TRUE(Hidden(2));
    EXPECT_TRUE(ForcedRerender());

    // The migration is done once.
    writes = FlagWrites();
    ASSERT_EQ(Hide(2), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(FlagWrites(), writes);
    EXPECT_FALSE(ForcedRerender());
}

TEST_F(ParameterPropertiesAETest, ANameTheUserGaveSurvivesAnEnableChange)
{
    // A name the user gave the stream, different from the definition's.
    Stream(1).mName = "Glow Strength";
    ASSERT_EQ(UpdateUI([](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
                  properties.Enable(getter.GetDescription(1), false);
              }),
              PF_Err_NONE)
        << mHost.LastMessage();
    // In the compositor, enabling still goes through one PF_UpdateParamUI.
    ASSERT_EQ(mHost.Params().UIUpdates().size(), 1u);
    EXPECT_EQ(mHost.Params().Value(1).ui_flags & PF_PUI_DISABLED, PF_PUI_DISABLED);
    // The host renamed the stream to the definition's name; the plug-in gave the user's back.
    EXPECT_EQ(NameWrites(), 1);
    EXPECT_EQ(Stream(1).mName, "Glow Strength");
}

TEST_F(ParameterPropertiesAETest, LabelsAreStreamNamesCutToTheHostsLength)
{
    for (const LabelCase& c : kLabelCases) {
        std::string label;
        ASSERT_EQ(SetAndGetLabel(c.label, label), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_EQ(label, c.name);
        // The stream's name is what the plug-in read back, cut the same way as in the editor.
        EXPECT_EQ(Stream(1).mName, c.name);
        EXPECT_TRUE(ForcedRerender());
    }
    // Here names go only to streams, so the loop added no UI updates.
    EXPECT_THAT(mHost.Params().UIUpdates(), IsEmpty());

    const int writes = NameWrites();
    ASSERT_EQ(UpdateUI([](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
                  properties.DoSetLabel(getter.GetDescription(1), "Short");
              }),
              PF_Err_NONE);
    // Setting the name the stream already has, Short from the last case, writes nothing and forces
    // no rerender.
    EXPECT_EQ(NameWrites(), writes);
    EXPECT_FALSE(ForcedRerender());
}

} // namespace
} // namespace ko::test
