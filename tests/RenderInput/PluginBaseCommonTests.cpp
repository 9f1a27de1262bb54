/*
 * Tests PluginBaseCommon::MakeState, which writes the requested parts of a PluginState by calling
 * the plug-in's hooks. The StatePlugin records each hook call, so the tests check which hooks run,
 * in what order, and how far a failing call gets. They also check that the 280-byte header keeps
 * its defaults for parts not asked for and where the lights and packed parameters are placed. The
 * fixture points XDG_CONFIG_HOME at a temporary directory, sets up a fake Vulkan render and a host
 * call, and gives the getter 1.5 for the packed slider.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/PluginState.h>

#include "Parameters/ParameterFakes.h"
#include "Render/Fake/FakeRender.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"
#include "Support/TestHostCall.h"
#include "Support/TestPluginBase.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One slider packed as the float "v" of the struct "P".
std::string PackedDescription()
{
    // A one-slider document with a single 4-byte pack P whose float v comes from source parameter
    // 0, plus the pack script file the plug-in must serve.
    nlohmann::json description = nlohmann::json::parse(Document({Slider(7)}));
    description["packs"] = {{{"name", "P"},
                             {"sizeInBytes", 4},
                             {"members", {{{"name", "v"}, {"type", "Float32"}, {"offset", 0}, {"sourceParameter", 0}}}}}};
    description["packJSFilenames"] = {"Script/Pack.js"};
    return description.dump();
}

// A plug-in whose state operations answer what the test sets, and record the order they are asked in.
class StatePlugin : public TestPluginBase {
public:
    // The pack script is served from memory under the name the description lists.
    StatePlugin() { mTextFiles.AddFile("Script/Pack.js", mPackScript); }

    void InitCommon() { PluginBaseCommon::Init(); }

    TextFileLoader& GetTextFileLoader() override { return mTextFiles; }

    // A fresh manager over the packed description, so MakeState can pack the slider.
    OwningPtr<ParametersManagerBase> CreateParametersManager() override
    {
        return MakeOwningAs<ParametersManagerBase, TestManager>(PackedDescription());
    }
    glm::mat4 GetGlobalTransform(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&) override
    {
        mCalls.push_back("GetGlobalTransform");
        return mTransform;
    }
    bool IsMSAA(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&) override { return mMSAA; }
    bool IsTransition() override { return mTransition; }
    float GetTransitionCompletion(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&) override
    {
        return 0.75f;
    }
    bool NeedCamera(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&) override
    {
        mCalls.push_back("NeedCamera");
        return mNeedCamera;
    }
    CameraInfo GetCamera(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&) override
    {
        mCalls.push_back("GetCamera");
        return mCamera;
    }
    bool NeedLights(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&) override
    {
        mCalls.push_back("NeedLights");
        return mNeedLights;
    }
    std::vector<Light> GetLights() override
    {
        mCalls.push_back("GetLights");
        return mLights;
    }
    nlohmann::json GetPreDrawData(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&) override
    {
        mCalls.push_back("GetPreDrawData");
        return mPreDraw;
    }
    nlohmann::json GetDrawData(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&) override
    {
        mCalls.push_back("GetDrawData");
        return {{"draw", true}};
    }
    void WriteDrawBinaryData(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&,
                             PluginState& state) override
    {
        mCalls.push_back("WriteDrawBinaryData");
        state.Append(mBinary.data(), mBinary.size());
    }

    // 2.0 on the diagonal, so a state holding the identity shows that the transform part was not
    // written.
    glm::mat4 mTransform{2.0f};
    bool mMSAA = true;
    bool mTransition = false;
    bool mNeedCamera = false;
    CameraInfo mCamera;
    bool mNeedLights = false;
    std::vector<Light> mLights;
    nlohmann::json mPreDraw = {{"pre", 1}};
    std::string mBinary = "bin";
    std::vector<std::string> mCalls;

private:
    const std::string mPackScript = "var P = {};";
    TextFileLoader mTextFiles;
};

// The plug-in set up (services, parameters manager, fake render) inside a host call.
class MakeStateTest : public ::testing::Test {
protected:
    MakeStateTest()
    {
        mValuesManager.InitFor(HostApplication::AfterEffects);
        mPlugin.InitCommon();
        // The getter's value for parameter 7 is what the packed float v reads back as.
        mGetter.mDoubles[7] = 1.5;
    }
    // Cleanup pairs with InitCommon; the members, the host call among them, are destroyed
    // afterwards in reverse declaration order.
    ~MakeStateTest() override { mPlugin.Cleanup(); }

    PluginState Make(std::vector<int32_t> parts)
    {
        PluginState state;
        mPlugin.MakeState(state, mGetter, mTemporalGetter, std::move(parts));
        return state;
    }

    // Declaration order is construction order: the config directory and XDG_CONFIG_HOME exist
    // before the render and the plug-in, and the host call wraps a plug-in that is already built.
    TempDir mConfig;
    ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    FakeRenderAsVulkan mFakeRender;
    StatePlugin mPlugin;
    TestHostCall mHostCall{&mPlugin};
    TestManager mValuesManager{PackedDescription()};
    RecordingGetter mGetter{mValuesManager};
    ko::test::EmptyTemporalGetter mTemporalGetter{mValuesManager, {}};
};

TEST_F(MakeStateTest, PreDrawOnlyStateHoldsTheHeaderAndThePreDrawText)
{
    // Part 4 alone writes the header plus the pre-draw JSON text, 280 + 9 bytes; the transform
    // stays the identity because part 0 was not asked for.
    const PluginState state = Make({4});
    EXPECT_EQ(state.Size(), 280u + std::string(R"({"pre":1})").size());
    EXPECT_EQ(state.GetGlobalTransform(), glm::mat4(1.0f));
    EXPECT_EQ(state.GetPreDraw(), mPlugin.mPreDraw);
    EXPECT_TRUE(state.GetDraw().is_null());
    EXPECT_THAT(mPlugin.mCalls, ElementsAre("GetPreDrawData"));
}

TEST_F(MakeStateTest, EveryPartIsWrittenInTypeOrder)
{
    mPlugin.mNeedCamera = true;
    mPlugin.mCamera.mFocalLength = 50.0f;
    mPlugin.mNeedLights = true;
    mPlugin.mLights.resize(2);
    mPlugin.mLights[1].mIntensity = 1.5f;
    mPlugin.mTransition = true;
    // Parts are written in type order whatever order they are asked in: transform (0), camera (1)
    // and lights (2) come first, and pre-draw, draw and binary draw data come last.
    const PluginState state = Make({6, 5, 4, 3, 2, 1, 0});
    EXPECT_THAT(mPlugin.mCalls, ElementsAre("GetGlobalTransform", "NeedCamera", "GetCamera", "NeedLights", "GetLights",
                                            "GetPreDrawData", "GetDrawData", "WriteDrawBinaryData"));
    EXPECT_EQ(state.GetGlobalTransform(), glm::mat4(2.0f));
    EXPECT_TRUE(state.IsMSAA());
    EXPECT_EQ(state.GetTransitionCompletion(), 0.75f);
    EXPECT_EQ(state.GetCamera().mFocalLength, 50.0f);
    ASSERT_EQ(state.GetLights().size(), 2u);
    EXPECT_EQ(state.GetLights()[1].mIntensity, 1.5f);
    EXPECT_EQ(state.GetDraw()["draw"], true);
    const PluginState::PartView binary = state.GetPart(PluginState::Part::DrawBinary);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(binary.mData), binary.mSize), "bin");

    // Lights (2 x 96) right after the header, then the packed parameters.
    EXPECT_EQ(state.GetPart(PluginState::Part::Lights).mData, state.GetData().data() + 280);
    EXPECT_EQ(state.GetPart(PluginState::Part::PackedParameters).mData, state.GetData().data() + 280 + 192);
    // The packed block P reads back the getter's 1.5.
    const auto unpacked = state.UnpackParameters();
    ASSERT_EQ(unpacked.names.size(), 1u);
    float value = 0.0f;
    std::memcpy(&value, unpacked.blocks.at("P").data(), sizeof(value));
    EXPECT_EQ(value, 1.5f);
}

TEST_F(MakeStateTest, WithoutCameraLightsOrTransitionTheHeaderKeepsItsDefaults)
{
    mPlugin.mCamera.mFocalLength = 50.0f;
    mPlugin.mLights.resize(1);
    // Camera and lights are fetched only when NeedCamera and NeedLights say so; otherwise the
    // header keeps zeros and no lights follow, so the state is only the header.
    const PluginState state = Make({0, 1, 2});
    EXPECT_THAT(mPlugin.mCalls, ElementsAre("GetGlobalTransform", "NeedCamera", "NeedLights"));
    EXPECT_EQ(state.GetTransitionCompletion(), 0.0f);
    EXPECT_FALSE(state.NeedsCamera());
    EXPECT_EQ(state.GetCamera().mFocalLength, 0.0f);
    EXPECT_FALSE(state.NeedsLights());
    EXPECT_TRUE(state.GetLights().empty());
    EXPECT_EQ(state.Size(), 280u);
}

TEST_F(MakeStateTest, UnknownPartTypeFailsAfterThePartsBeforeIt)
{
    PluginState state;
    try {
        // Part 4 is written before the unknown type 7 throws with code 512.
        mPlugin.MakeState(state, mGetter, mTemporalGetter, {7, 4});
        ADD_FAILURE() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.mCode, 512);
        EXPECT_THAT(exception.what(), HasSubstr("Unexpected plugin state part type 7"));
    }
    EXPECT_THAT(mPlugin.mCalls, ElementsAre("GetPreDrawData"));
    EXPECT_EQ(state.GetPreDraw(), mPlugin.mPreDraw);
}

TEST_F(MakeStateTest, InvalidPreDrawTextFailsBeforeAnythingIsWritten)
{
    // A string the JSON dump refuses to encode, so the pre-draw part throws type_error; asking for
    // parts 6 and 4 leaves nothing beyond the 280-byte header.
    mPlugin.mPreDraw = {{"bad", std::string("\xC3")}};
    PluginState state;
    EXPECT_THROW(mPlugin.MakeState(state, mGetter, mTemporalGetter, {6, 4}), nlohmann::json::type_error);
    EXPECT_EQ(state.Size(), 280u);
}

} // namespace
} // namespace ko::test
