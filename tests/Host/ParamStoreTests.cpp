/*
 * Tests ParamStore, the host's parameter list. Definitions are added, and keyframes give values at
 * a time. Checked-out values are counted until they are checked in, UI updates change how a
 * parameter shows, and a command's changed values are taken back. Index 0 holds the input layer.
 * Problems the plug-in causes go to the callback, and Audit lists what is still checked out.
 */
#include <GlimmerholdHost/ParamStore.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ParamStoreTest : public ::testing::Test {
protected:
    PF_ParamIndex AddDef(PF_ParamType type)
    {
        PF_ParamDef def{};
        def.param_type = type;
        std::strcpy(def.name, "P");
        EXPECT_EQ(mStore.Add(def), PF_Err_NONE);
        // The new definition's index is the count of definitions, index 0 being the layer.
        return static_cast<PF_ParamIndex>(mStore.Definitions().size());
    }

    Faults mFaults;
    std::vector<std::string> mProblems;
    ParamStore mStore{mFaults, [this](std::string text) { mProblems.push_back(std::move(text)); }};
};

TEST_F(ParamStoreTest, KeyframedNumbersMoveLinearlyAndTheRestHolds)
{
    const PF_ParamIndex slider = AddDef(PF_Param_FLOAT_SLIDER);
    const PF_ParamIndex point = AddDef(PF_Param_POINT);
    const PF_ParamIndex popup = AddDef(PF_Param_POPUP);
    PF_ParamDefUnion from{};
    PF_ParamDefUnion to{};
    from.fs_d.value = 10.0;
    to.fs_d.value = 20.0;
    // Keys at 24/24 = 1 s with 10 and at 48/24 = 2 s with 20.
    mStore.SetKeyframe(slider, 24, 24, from);
    mStore.SetKeyframe(slider, 48, 24, to);
    from = to = {};
    from.td = {0, 0, 0, 0};
    // PF_Fixed is 16.16, so 100 << 16 is 100.0; the point moves to (100, -50) over 2 s.
    to.td = {100 << 16, -(50 << 16), 0, 0};
    mStore.SetKeyframe(point, 0, 1, from);
    mStore.SetKeyframe(point, 2, 1, to);
    from = to = {};
    from.pd.value = 1;
    to.pd.value = 3;
    mStore.SetKeyframe(popup, 0, 1, from);
    mStore.SetKeyframe(popup, 1, 1, to);

    struct Case {
        A_long time;
        A_u_long scale;
        double slider;
        PF_Fixed pointX, pointY;
        A_long popup;
    };
    // At time 3 of scale 2, that is 1.5 s, the slider is halfway at 15. The point is three
    // quarters along: x 75 and y -37.5, which is -37.5 x 65536 = -2457600. The popup is past its
    // last key, at 3. At 0 s the slider holds its first key, and at 10 s each value holds its
    // last.
    const Case cases[] = {
        {0, 24, 10.0, 0, 0, 1},
        {3, 2, 15.0, 75 << 16, -2457600, 3},
        {10, 1, 20.0, 100 << 16, -(50 << 16), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(mStore.ValueAt(slider, c.time, c.scale).u.fs_d.value, c.slider);
        EXPECT_EQ(mStore.ValueAt(point, c.time, c.scale).u.td.x_value, c.pointX);
        EXPECT_EQ(mStore.ValueAt(point, c.time, c.scale).u.td.y_value, c.pointY);
        EXPECT_EQ(mStore.ValueAt(popup, c.time, c.scale).u.pd.value, c.popup);
    }
}

TEST_F(ParamStoreTest, CheckOutsBalanceAndAStrayCheckInIsAProblem)
{
    const PF_ParamIndex slider = AddDef(PF_Param_SLIDER);
    PF_ParamDef first{};
    PF_ParamDef second{};
    // Two checkouts of one parameter count separately.
    EXPECT_EQ(mStore.Checkout(slider, 0, 1, 24, &first), PF_Err_NONE);
    EXPECT_EQ(mStore.Checkout(slider, 0, 1, 24, &second), PF_Err_NONE);
    // Indexes past the end or below zero are refused and not counted.
    EXPECT_EQ(mStore.Checkout(7, 0, 1, 24, &second), PF_Err_INVALID_INDEX);
    EXPECT_EQ(mStore.Checkout(-1, 0, 1, 24, &second), PF_Err_INVALID_INDEX);
    EXPECT_EQ(mStore.CheckedOut(), 2);
    EXPECT_EQ(mStore.Checkin(&first), PF_Err_NONE);
    // One is still out, and Audit says so.
    EXPECT_THAT(mStore.Audit(), ElementsAre(HasSubstr("was never checked in")));
    EXPECT_EQ(mStore.Checkin(&second), PF_Err_NONE);
    // The same def checked in twice: the second check-in is refused and reported.
    EXPECT_EQ(mStore.Checkin(&second), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_THAT(mProblems, ElementsAre(HasSubstr("not checked out")));
    EXPECT_THAT(mStore.Audit(), IsEmpty());
}

TEST_F(ParamStoreTest, UIUpdatesChangeTheUIStateAndMayNotChangeTheType)
{
    const PF_ParamIndex slider = AddDef(PF_Param_SLIDER);
    std::vector<std::string> seen;
    mStore.SetUIUpdateHook([&](PF_ParamIndex, const PF_ParamDef& def) { seen.emplace_back(def.name); });
    PF_ParamDef update = mStore.Value(slider);
    update.ui_flags = PF_PUI_DISABLED;
    std::strcpy(update.name, "Renamed");
    update.u.sd.value = 99;
    // Takes the UI flags and the name, and calls the hook with the new def.
    EXPECT_EQ(mStore.UpdateParamUI(slider, update), PF_Err_NONE);
    EXPECT_EQ(mStore.Value(slider).ui_flags, PF_PUI_DISABLED);
    EXPECT_STREQ(mStore.Value(slider).name, "Renamed");
    // A UI update changes no value.
    EXPECT_EQ(mStore.Value(slider).u.sd.value, 0);
    EXPECT_THAT(seen, ElementsAre("Renamed"));

    update.param_type = PF_Param_POPUP;
    // A changed type is refused and reported.
    EXPECT_EQ(mStore.UpdateParamUI(slider, update), PF_Err_BAD_CALLBACK_PARAM);
    // An index past the end is refused, though not reported as a problem.
    EXPECT_EQ(mStore.UpdateParamUI(5, mStore.Value(slider)), PF_Err_INVALID_INDEX);
    EXPECT_EQ(mStore.Value(0).param_type, PF_Param_LAYER);
    EXPECT_THAT(mProblems, ElementsAre(HasSubstr("changes its type")));
}

TEST_F(ParamStoreTest, ChangedValuesOfACommandBecomeTheValues)
{
    const PF_ParamIndex slider = AddDef(PF_Param_SLIDER);
    const PF_ParamIndex other = AddDef(PF_Param_SLIDER);
    // Values at time 0 of scale 24, for the command to change.
    ParamStore::ParamArray array = mStore.MakeArray(0, 24);
    array[slider].u.sd.value = 5;
    array[slider].uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    array[other].u.sd.value = 6;
    // Only a parameter flagged CHANGED_VALUE gives up its value; other's 6 is dropped.
    mStore.TakeChanges(array);
    EXPECT_EQ(mStore.Value(slider).u.sd.value, 5);
    EXPECT_EQ(mStore.Value(other).u.sd.value, 0);
}

} // namespace
} // namespace host
