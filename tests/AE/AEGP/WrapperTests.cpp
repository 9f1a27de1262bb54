#include "AE/AEGP/AegpFixture.h"

#include "Support/TestHostCall.h"

#include <PluginBase/AE/AEGP/CameraLayer.h>
#include <PluginBase/AE/AEGP/Comp.h>
#include <PluginBase/AE/AEGP/Effect.h>
#include <PluginBase/AE/AEGP/Footage.h>
#include <PluginBase/AE/AEGP/Item.h>
#include <PluginBase/AE/AEGP/Path.h>
#include <PluginBase/AE/AEGP/PathQuery.h>
#include <PluginBase/AE/AEGP/PathSegment.h>
#include <PluginBase/AE/AEGP/Project.h>
#include <PluginBase/AE/AEGP/Stream.h>
#include <PluginBase/AE/AEGP/StreamValue.h>
#include <PluginBase/Exception.h>

#include <gmock/gmock.h>

#include <thread>
#include <utility>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Asks the call's suites for a new Effect and returns the layer that holds it. The Effect is a
// temporary, so it is disposed when this return finishes, before any use of the layer; the release
// lists below show DisposeEffect first for that reason.
AEGP::Layer EffectLayer(AEGP::Suites& suites)
{
    return suites.GetEffect().GetEffectLayer();
}

// The parent composition of the effect layer, which is the fixture's 1920 x 1080 "Main". Each call
// makes and disposes one Effect on the way.
AEGP::Comp MainComp(AEGP::Suites& suites)
{
    return EffectLayer(suites).GetLayerParentComp();
}

AEGP::Item FootageItem(AEGP::Suites& suites)
{
    // The argument 1 makes the source item required: with 0 a layer without a source gives a null
    // handle, with 1 the wrapper throws, as the missing-source test checks.
    return EffectLayer(suites).GetLayerSourceItem(1);
}

// Checks out the fixture's only mask path, index 0, through a PathQuery taken from a temporary
// Effect; the checkout's time arguments match the "whatTime, timeStep, timeScale" order quoted in
// the PF_CheckoutPath message.
AEGP::Path MaskPath(AEGP::Suites& suites)
{
    return suites.GetEffect().GetPathQuery().GetPath(0, 0, 1, 24);
}

// Has no members of its own; it only gives the tests below a name.
class AegpWrapperTest : public AegpFixture {};

// One host failure per wrapper method: the method throws the host's code with the call's text, and
// whatever the host handed out before the failure is still given back.
TEST_F(AegpWrapperTest, EveryHostFailureThrowsItsCodeAndTheCallsText)
{
    // A camera has to exist, or GetEffectCamera with the required flag would throw its own "Failed
    // to find the camera layer." error before the GetCameraType case could reach the camera suite.
    mAegp.GetProject().AddCamera(*mComp, "Camera");
    using Call = std::function<void(AEGP::Suites&)>;
    // One row per wrapper method that calls the host. A name appears more than once when different
    // wrappers reach the same host function, for example ConvertEffectToCompTime on Suites and on
    // Effect, or GetItemName for its own call and for the memory-handle calls it makes.
    const struct {
        // The host function as "Suite.Function", which is how the fault registry names the call to
        // fail.
        const char* function;
        // Runs just far enough to reach that host function. Earlier host calls on the way, such as
        // getting the effect and its layer, must succeed.
        Call call;
        // The source text of the failing suite call, which the exception has to quote inside its
        // message.
        const char* message;
    } cases[] = {
        {"AEGP PF Interface Suite.AEGP_GetNewEffectForEffect", [](auto& s) { s.GetEffect(); },
         "Failed to call mSuites.PFInterfaceSuite1()->AEGP_GetNewEffectForEffect( mPluginId, mEffectRef, "
         "&effectHandle)"},
        {"AEGP PF Interface Suite.AEGP_ConvertEffectToCompTime", [](auto& s) { s.ConvertEffectToCompTime(0, 24); },
         "Failed to call mSuites.PFInterfaceSuite1()->AEGP_ConvertEffectToCompTime( mEffectRef, whatTime, "
         "timeScaleLu, &compTime)"},
        {"AEGP Proj Suite.AEGP_GetProjectByIndex", [](auto& s) { s.GetProjectByIndex(0); },
         "Failed to call mSuites.ProjSuite6()->AEGP_GetProjectByIndex(projIndex, &projHandle)"},
        {"AEGP Footage Suite.AEGP_NewFootage", [](auto& s) { s.NewFootage("/media/Clip.png", nullptr, nullptr, 0); },
         "Failed to call mSuites.FootageSuite5()->AEGP_NewFootage(GetPluginId(), pathU16Ptr, layerInfo, "
         "sequenceOptions, interpStyle, nullptr, &footageHandle)"},
        {"AEGP Utility Suite.AEGP_ExecuteScript", [](auto& s) { s.ExecuteScript("1"); },
         "Failed to call mSuites.UtilitySuite5()->AEGP_ExecuteScript( GetPluginId(), reinterpret_cast<const "
         "A_char*>(script.c_str()), FALSE, &outScriptH, nullptr)"},
        {"AEGP Utility Suite.AEGP_IsScriptingAvailable", [](auto& s) { s.IsScriptingAvailable(); },
         "Failed to call mSuites.UtilitySuite6()->AEGP_IsScriptingAvailable(&available)"},
        {"AEGP Utility Suite.AEGP_StartUndoGroup", [](auto& s) { s.StartUndoGroup("Edit"); },
         "Failed to call mSuites.UtilitySuite6()->AEGP_StartUndoGroup(name.c_str())"},
        {"AEGP Utility Suite.AEGP_EndUndoGroup", [](auto& s) { s.EndUndoGroup(); },
         "Failed to call mSuites.UtilitySuite6()->AEGP_EndUndoGroup()"},
        {"AEGP PF Interface Suite.AEGP_ConvertEffectToCompTime",
         [](auto& s) { s.GetEffect().ConvertEffectToCompTime(0, 24); },
         "Failed to call GetSuites().PFInterfaceSuite1()->AEGP_ConvertEffectToCompTime( GetEffectRef(), whatTimeL, "
         "timeScaleLu, &compTimeT)"},
        {"AEGP PF Interface Suite.AEGP_GetEffectCamera", [](auto& s) { s.GetEffect().GetEffectCamera({0, 24}, 0); },
         "Failed to call GetSuites().PFInterfaceSuite1()->AEGP_GetEffectCamera( GetEffectRef(), &time, "
         "&cameraLayerH)"},
        {"AEGP PF Interface Suite.AEGP_GetEffectLayer", [](auto& s) { EffectLayer(s); },
         "Failed to call GetSuites().PFInterfaceSuite1()->AEGP_GetEffectLayer( GetEffectRef(), &layerH)"},
        {"AEGP Stream Suite.AEGP_GetNewEffectStreamByIndex",
         [](auto& s) { s.GetEffect().GetNewEffectStreamByIndex(0); },
         "Failed to call GetSuites().StreamSuite2()->AEGP_GetNewEffectStreamByIndex( GetPluginId(), mEffectHandle, "
         "paramIndex, &streamH)"},
        {"AEGP Layer Suite.AEGP_GetCompNumLayers", [](auto& s) { MainComp(s).GetCompNumLayers(); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_GetCompNumLayers(mCompHandle, &numLayers)"},
        {"AEGP Layer Suite.AEGP_GetCompLayerByIndex", [](auto& s) { MainComp(s).GetCompLayerByIndex(0); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_GetCompLayerByIndex( mCompHandle, layerIndex, &layerH)"},
        {"AEGP Layer Suite.AEGP_GetLayerFromLayerID", [](auto& s) { MainComp(s).GetLayerFromLayerID(1); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerFromLayerID( mCompHandle, layerId, &layerH)"},
        {"AEGP Layer Suite.AEGP_IsAddLayerValid", [](auto& s) { MainComp(s).IsAddLayerValid(FootageItem(s)); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_IsAddLayerValid( itemToAdd.mItemHandle, mCompHandle, "
         "&isValid)"},
        {"AEGP Layer Suite.AEGP_AddLayer", [](auto& s) { MainComp(s).AddLayer(FootageItem(s)); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_AddLayer( itemToAdd.mItemHandle, mCompHandle, &layerH)"},
        {"AEGP Comp Suite.AEGP_GetItemFromComp", [](auto& s) { MainComp(s).GetItemFromComp(); },
         "Failed to call GetSuites().CompSuite4()->AEGP_GetItemFromComp(mCompHandle, &itemH)"},
        {"AEGP Layer Suite.AEGP_GetLayerID", [](auto& s) { EffectLayer(s).GetLayerID(); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerID(mLayerHandle, &layerId)"},
        {"AEGP Layer Suite.AEGP_GetLayerIndex", [](auto& s) { EffectLayer(s).GetLayerIndex(); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerIndex(mLayerHandle, &layerIndex)"},
        {"AEGP Layer Suite.AEGP_ReorderLayer", [](auto& s) { EffectLayer(s).ReorderLayer(0); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_ReorderLayer(mLayerHandle, layerIndex)"},
        {"AEGP Layer Suite.AEGP_GetLayerFlags", [](auto& s) { EffectLayer(s).GetLayerFlags(); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerFlags(mLayerHandle, &flags)"},
        {"AEGP Layer Suite.AEGP_SetLayerFlag", [](auto& s) { EffectLayer(s).SetLayerFlag(1, true); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_SetLayerFlag( mLayerHandle, singleFlag, val ? TRUE : "
         "FALSE)"},
        {"AEGP Layer Suite.AEGP_GetLayerObjectType", [](auto& s) { EffectLayer(s).GetLayerObjectType(); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerObjectType(mLayerHandle, &objectType)"},
        {"AEGP Layer Suite.AEGP_GetLayerParentComp", [](auto& s) { MainComp(s); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerParentComp(mLayerHandle, &compHandle)"},
        {"AEGP Layer Suite.AEGP_GetLayerSourceItem", [](auto& s) { FootageItem(s); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerSourceItem(mLayerHandle, &itemHandle)"},
        {"AEGP Layer Suite.AEGP_GetLayerDuration", [](auto& s) { EffectLayer(s).GetLayerDuration(1); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerDuration( mLayerHandle, timeMode, &duration)"},
        {"AEGP Layer Suite.AEGP_GetLayerInPoint", [](auto& s) { EffectLayer(s).GetLayerInPoint(1); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerInPoint( mLayerHandle, timeMode, &inPoint)"},
        {"AEGP Layer Suite.AEGP_GetLayerToWorldXform", [](auto& s) { EffectLayer(s).GetLayerToWorldXform({0, 1}); },
         "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerToWorldXform( mLayerHandle, &compTtime, "
         "&matrix)"},
        {"AEGP Stream Suite.AEGP_GetLayerStreamValue",
         [](auto& s) { EffectLayer(s).GetLayerStreamValue(11, 1, {0, 1}, false); },
         "Failed to call GetSuites().StreamSuite5()->AEGP_GetLayerStreamValue(mLayerHandle, whichStream, "
         "timeMode, &timePT, preExpressionB, &streamVal, nullptr)"},
        {"AEGP Light Suite.AEGP_GetLightType", [](auto& s) { EffectLayer(s).GetLightType(); },
         "Failed to call GetSuites().LightSuite2()->AEGP_GetLightType(mLayerHandle, &lightType)"},
        {"AEGP Camera Suite.AEGP_GetCameraType",
         [](auto& s) { s.GetEffect().GetEffectCamera({0, 24}, 1).GetCameraType(); },
         "Failed to call GetSuites().CameraSuite2()->AEGP_GetCameraType(mLayerHandle, &cameraType)"},
        {"AEGP Item Suite.AEGP_GetItemType", [](auto& s) { FootageItem(s).GetItemType(); },
         "Failed to call GetSuites().ItemSuite6()->AEGP_GetItemType(mItemHandle, &type)"},
        {"AEGP Item Suite.AEGP_GetItemName", [](auto& s) { FootageItem(s).GetItemName(); },
         "Failed to call GetSuites().ItemSuite9()->AEGP_GetItemName( GetPluginId(), mItemHandle, &handle)"},
        {"AEGP Item Suite.AEGP_GetItemParentFolder", [](auto& s) { FootageItem(s).GetItemParentFolder(); },
         "Failed to call GetSuites().ItemSuite6()->AEGP_GetItemParentFolder(mItemHandle, &itemHandle)"},
        {"AEGP Item Suite.AEGP_GetItemDimensions", [](auto& s) { FootageItem(s).GetItemDimensions(); },
         "Failed to call GetSuites().ItemSuite6()->AEGP_GetItemDimensions( mItemHandle, &d.width, &d.height)"},
        {"AEGP Item Suite.AEGP_CreateNewFolder",
         [](auto& s) { s.GetProjectByIndex(0).GetProjectRootFolder().CreateNewFolder("New"); },
         "Failed to call GetSuites().ItemSuite9()->AEGP_CreateNewFolder( u16NamePtr, mItemHandle, &itemHandle)"},
        {"AEGP Footage Suite.AEGP_AddFootageToProject",
         [](auto& s) {
             // The footage is made in a separate statement so that only AddFootageToProject meets
             // the fault. The project never takes it, so the wrapper disposes of it on unwind, and
             // the fixture's audit checks that it did.
             AEGP::Footage footage = s.NewFootage("/media/Clip.png", nullptr, nullptr, 0);
             s.GetProjectByIndex(0).GetProjectRootFolder().AddFootageToProject(footage);
         },
         "Failed to call GetSuites().FootageSuite5()->AEGP_AddFootageToProject( footage.mFootageHandle, "
         "mItemHandle, &itemHandle)"},
        {"AEGP Footage Suite.AEGP_GetMainFootageFromItem", [](auto& s) { FootageItem(s).GetMainFootageFromItem(); },
         "Failed to call GetSuites().FootageSuite5()->AEGP_GetMainFootageFromItem( mItemHandle, &footageHandle)"},
        {"AEGP Footage Suite.AEGP_GetFootageNumFiles",
         [](auto& s) { FootageItem(s).GetMainFootageFromItem().GetFootageNumFiles(); },
         "Failed to call GetSuites().FootageSuite5()->AEGP_GetFootageNumFiles( mFootageHandle, &numFiles, "
         "&numFilesPerFrame)"},
        {"AEGP Footage Suite.AEGP_GetFootagePath",
         [](auto& s) { FootageItem(s).GetMainFootageFromItem().GetFootagePath(0, 0); },
         "Failed to call GetSuites().FootageSuite5()->AEGP_GetFootagePath( mFootageHandle, frameNum, fileIndex, "
         "&handle)"},
        {"AEGP Proj Suite.AEGP_GetProjectRootFolder", [](auto& s) { s.GetProjectByIndex(0).GetProjectRootFolder(); },
         "Failed to call GetSuites().ProjSuite6()->AEGP_GetProjectRootFolder(mProjectHandle, &itemHandle)"},
        {"AEGP Item Suite.AEGP_GetFirstProjItem", [](auto& s) { s.GetProjectByIndex(0).GetFirstProjItem(); },
         "Failed to call GetSuites().ItemSuite6()->AEGP_GetFirstProjItem(mProjectHandle, &itemHandle)"},
        {"AEGP Item Suite.AEGP_GetNextProjItem",
         [](auto& s) {
             // The first item is read before the armed call, so only GetNextProjItem fails.
             AEGP::Project project = s.GetProjectByIndex(0);
             project.GetNextProjItem(project.GetFirstProjItem());
         },
         "Failed to call GetSuites().ItemSuite6()->AEGP_GetNextProjItem( mProjectHandle, item.mItemHandle, "
         "&itemHandle)"},
        {"AEGP Stream Suite.AEGP_GetNewStreamValue",
         [](auto& s) { s.GetEffect().GetNewEffectStreamByIndex(0).GetNewStreamValue(1, {0, 1}, false); },
         "Failed to call GetSuites().StreamSuite5()->AEGP_GetNewStreamValue( GetPluginId(), mStreamHandle, "
         "timeMode, &timeT, preExpressionB, &value)"},
        {"AEGP Stream Suite.AEGP_SetStreamValue",
         [](auto& s) {
             // The value is read first, so the fault lands on SetStreamValue alone. Both the
             // stream and the value unwind through their destructors when it throws.
             AEGP::Stream stream = s.GetEffect().GetNewEffectStreamByIndex(0);
             AEGP::StreamValue value = stream.GetNewStreamValue(1, {0, 1}, false);
             stream.SetStreamValue(value);
         },
         "Failed to call GetSuites().StreamSuite5()->AEGP_SetStreamValue( GetPluginId(), mStreamHandle, "
         "&value.GetValue())"},
        {"AEGP Stream Suite.AEGP_GetStreamName",
         [](auto& s) { s.GetEffect().GetNewEffectStreamByIndex(0).GetStreamName(); },
         "Failed to call GetSuites().StreamSuite5()->AEGP_GetStreamName( GetPluginId(), mStreamHandle, FALSE, "
         "&handle)"},
        {"AEGP Dynamic Stream Suite.AEGP_SetStreamName",
         [](auto& s) { s.GetEffect().GetNewEffectStreamByIndex(0).SetStreamName("Level"); },
         "Failed to call GetSuites().DynamicStreamSuite4()->AEGP_SetStreamName( mStreamHandle, "
         "reinterpret_cast<const A_UTF16Char*>(u16Str.c_str()))"},
        {"AEGP Dynamic Stream Suite.AEGP_GetDynamicStreamFlags",
         [](auto& s) { s.GetEffect().GetNewEffectStreamByIndex(0).GetDynamicStreamFlags(); },
         "Failed to call GetSuites().DynamicStreamSuite4()->AEGP_GetDynamicStreamFlags( mStreamHandle, &flags)"},
        {"AEGP Dynamic Stream Suite.AEGP_SetDynamicStreamFlag",
         [](auto& s) { s.GetEffect().GetNewEffectStreamByIndex(0).SetDynamicStreamFlag(2, false, true); },
         "Failed to call GetSuites().DynamicStreamSuite4()->AEGP_SetDynamicStreamFlag( mStreamHandle, one_flag, "
         "undoableB, setB)"},
        {"AEGP Memory Suite.AEGP_LockMemHandle", [](auto& s) { FootageItem(s).GetItemName(); },
         "Failed to call GetSuites().MemorySuite1()->AEGP_LockMemHandle(mMemHandle, &mPtr)"},
        {"AEGP Memory Suite.AEGP_GetMemHandleSize", [](auto& s) { FootageItem(s).GetItemName(); },
         "Failed to call GetSuites().MemorySuite1()->AEGP_GetMemHandleSize(mMemHandle, &size)"},
        {"PF Path Query Suite.PF_NumPaths", [](auto& s) { s.GetEffect().GetPathQuery().GetNumPaths(); },
         "Failed to call GetSuites().PathQuerySuite1()->PF_NumPaths(mEffectPtr, &numPaths)"},
        {"PF Path Query Suite.PF_PathInfo", [](auto& s) { MaskPath(s); },
         "Failed to call GetSuites().PathQuerySuite1()->PF_PathInfo(mEffectPtr, ind, &pathID)"},
        {"PF Path Query Suite.PF_CheckoutPath", [](auto& s) { MaskPath(s); },
         "Failed to call GetSuites().PathQuerySuite1()->PF_CheckoutPath( mEffectPtr, pathID, whatTime, timeStep, "
         "timeScale, &pathPtr)"},
        {"PF Path Data Suite.PF_PathIsOpen", [](auto& s) { MaskPath(s).IsOpen(); },
         "Failed to call GetSuites().PathDataSuite1()->PF_PathIsOpen( mEffectPtr, mPathOutlinePtr, &isOpen)"},
        {"PF Path Data Suite.PF_PathNumSegments", [](auto& s) { MaskPath(s).GetNumSegments(); },
         "Failed to call GetSuites().PathDataSuite1()->PF_PathNumSegments( mEffectPtr, mPathOutlinePtr, "
         "&numSegments)"},
        {"PF Path Data Suite.PF_PathVertexInfo", [](auto& s) { MaskPath(s).GetVertexInfo(0); },
         "Failed to call GetSuites().PathDataSuite1()->PF_PathVertexInfo( mEffectPtr, mPathOutlinePtr, whichPoint, "
         "&v)"},
        {"PF Path Data Suite.PF_PathPrepareSegLength", [](auto& s) { MaskPath(s).GetSegment(0, 4); },
         "Failed to call GetSuites().PathDataSuite1()->PF_PathPrepareSegLength( mEffectPtr, mPathOutlinePtr, "
         "whichSeg, frequency, &lengthPrep)"},
        {"PF Path Data Suite.PF_PathGetSegLength", [](auto& s) { MaskPath(s).GetSegment(0, 4).GetLength(); },
         "Failed to call GetSuites().PathDataSuite1()->PF_PathGetSegLength( mEffectPtr, mPathOutlinePtr, "
         "mWhichSeg, &mPathSegPrepPtr, &length)"},
        {"PF Path Data Suite.PF_PathEvalSegLength", [](auto& s) { MaskPath(s).GetSegment(0, 4).EvalAtLength(1.0); },
         "Failed to call GetSuites().PathDataSuite1()->PF_PathEvalSegLength(mEffectPtr, mPathOutlinePtr, "
         "&mPathSegPrepPtr, mWhichSeg, length, &d.x, &d.y)"},
    };
    // Every case runs inside one host call, so the Suites object and anything it caches are shared
    // across cases. Each fault is spent by one call: rows after the first still call GetEffect and
    // expect a different function to fail with 1234.
    InCall([&](AEGP::Suites& suites) {
        for (const auto& entry : cases) {
            // Arms the named host function to return 1234 on its next call. The code is arbitrary
            // but distinct, so a wrong code coming through would show up.
            mHost.GetFaults().FailNextCall(entry.function, 1234);
            try {
                entry.call(suites);
                // Reached only when the call returned normally, meaning the fault was never hit
                // because the named function was not called.
                ADD_FAILURE() << entry.function << " did not fail";
            } catch (const Exception& e) {
                // The host's code must come through unchanged in mCode, and what() must carry both
                // the quoted expression and that same code.
                EXPECT_EQ(e.mCode, 1234) << entry.function;
                EXPECT_THAT(e.what(), HasSubstr(std::string("with message \"") + entry.message + "\" and code 1234"))
                    << entry.function;
            }
        }
    });
}

// Releases happen in the reverse order of acquisition, through destructors: the two values first,
// then the stream, then the effect. Each goes back once, through the suite version recorded in its
// release name.
TEST_F(AegpWrapperTest, OwnedObjectsAreGivenBackOnceThroughTheirSuiteVersions)
{
    InCall([](AEGP::Suites& suites) {
        AEGP::Effect effect = suites.GetEffect();
        AEGP::Stream stream = effect.GetNewEffectStreamByIndex(1);
        AEGP::StreamValue value = stream.GetNewStreamValue(AEGP_LTimeMode_CompTime, {0, 24}, false);
        // The value is written through the wrapper's held AEGP_StreamValue and pushed with
        // SetStreamValue. A fresh value read at the same time, {0, 24}, then has to show 0.75,
        // which proves the write reached the host.
        value.GetValue().val.one_d = 0.75;
        stream.SetStreamValue(value);
        AEGP::StreamValue again = stream.GetNewStreamValue(AEGP_LTimeMode_CompTime, {0, 24}, false);
        EXPECT_EQ(again.GetValue().val.one_d, 0.75);
    });
    // Both stream values appear, the one read back as well as the one written; neither is released
    // twice.
    EXPECT_THAT(mAegp.Releases(), ElementsAre("AEGP Stream Suite 10.AEGP_DisposeStreamValue",
                                              "AEGP Stream Suite 10.AEGP_DisposeStreamValue",
                                              "AEGP Stream Suite 9.AEGP_DisposeStream",
                                              "AEGP Effect Suite 2.AEGP_DisposeEffect"));
}

// Footage the project takes is handed over and its wrapper nulls its handle, so its destructor
// disposes nothing. Footage nobody took is disposed when its wrapper dies.
TEST_F(AegpWrapperTest, NewFootageIsDisposedUnlessTheProjectTookIt)
{
    InCall([](AEGP::Suites& suites) {
        AEGP::Footage kept = suites.NewFootage("/media/Kept.png", nullptr, nullptr, 0);
        AEGP::Footage dropped = suites.NewFootage("/media/Dropped.png", nullptr, nullptr, 0);
        AEGP::Item item = suites.GetProjectByIndex(0).GetProjectRootFolder().AddFootageToProject(kept);
        // The item's name comes from the file name of the path given to NewFootage. Reading it
        // allocates a memory handle, which is freed at once.
        EXPECT_EQ(item.GetItemName(), "Kept.png");
        EXPECT_EQ(item.GetItemType(), AEGP_ItemType_FOOTAGE);
        EXPECT_EQ(kept.GetHandle(), nullptr);
    });
    // The order is the hand-over to the project, then the name's memory handle, then the disposal
    // of "dropped" when the lambda ends. "kept" never shows up as a disposal.
    EXPECT_THAT(mAegp.Releases(), ElementsAre("AEGP Footage Suite 11.AEGP_AddFootageToProject",
                                              "AEGP Memory Suite 1.AEGP_FreeMemHandle",
                                              "AEGP Footage Suite 11.AEGP_DisposeFootage"));
    // Both NewFootage calls count as handed out, even though only one ended in DisposeFootage.
    EXPECT_EQ(mAegp.HandedOut("footage"), 2);
}

// GetMainFootageFromItem lends the item's own footage, so no DisposeFootage may follow. Only the
// temporary Effect and the memory handle of the path text are released.
TEST_F(AegpWrapperTest, AnItemsFootageIsBorrowedAndNeverDisposed)
{
    InCall([](AEGP::Suites& suites) {
        AEGP::Footage footage = FootageItem(suites).GetMainFootageFromItem();
        EXPECT_EQ(footage.GetFootageNumFiles(), 1);
        // The path set in the fixture with AddFootageItem, read back through the footage's single
        // file at frame 0, index 0.
        EXPECT_EQ(footage.GetFootagePath(0, 0), std::filesystem::path("/media/Glow.png"));
    });
    EXPECT_THAT(mAegp.Releases(), ElementsAre("AEGP Effect Suite 2.AEGP_DisposeEffect",
                                              "AEGP Memory Suite 1.AEGP_FreeMemHandle"));
}

// Moving a Path must leave the moved-from wrapper with nothing to check in, so exactly one
// CheckinPath follows. The segment, declared later, is destroyed earlier, so its length data is
// cleaned up before the path goes back.
TEST_F(AegpWrapperTest, AMovedPathIsCheckedInOnceAndItsSegmentsCleanedUp)
{
    InCall([](AEGP::Suites& suites) {
        // The Effect here is a temporary, so it is disposed at the end of this statement. That is
        // why DisposeEffect comes first in the release list.
        AEGP::PathQuery query = suites.GetEffect().GetPathQuery();
        EXPECT_EQ(query.GetNumPaths(), 1);
        AEGP::Path first = query.GetPath(0, 0, 1, 24);
        AEGP::Path path = std::move(first);
        EXPECT_FALSE(path.IsOpen());
        // The fixture's mask is closed with three vertices, (0,0), (30,40) and (30,0), so it has
        // three segments, the last one closing back to the start.
        EXPECT_EQ(path.GetNumSegments(), 3);
        EXPECT_EQ(path.GetVertexInfo(1).x, 30.0);
        AEGP::PathSegment segment = path.GetSegment(0, 8);
        // Segment 0 runs from (0,0) to (30,40), so its length is sqrt(30² + 40²) = 50, and half of
        // that, 25, lands on (15,20). The 8 is the frequency passed to PF_PathPrepareSegLength.
        EXPECT_EQ(segment.GetLength(), 50.0);
        const AEGP::PathPoint middle = segment.EvalAtLength(25.0);
        EXPECT_EQ(middle.x, 15.0);
        EXPECT_EQ(middle.y, 20.0);
    });
    EXPECT_THAT(mAegp.Releases(), ElementsAre("AEGP Effect Suite 2.AEGP_DisposeEffect",
                                              "PF Path Data Suite 1.PF_PathCleanupSegLength",
                                              "PF Path Query Suite 1.PF_CheckinPath"));
}

// Reads the fixture's model back through the wrappers: items in the order they were added, names
// through UTF-16, stream names and flags, and layer order after adding and reordering.
TEST_F(AegpWrapperTest, ProjectItemsLayersAndNamesReadBackAsTheHostHoldsThem)
{
    InCall([&](AEGP::Suites& suites) {
        AEGP::Project project = suites.GetProjectByIndex(0);
        // Items come back in the order the fixture added them: the folder "Sources", then the
        // footage, then the composition. A null handle after the composition ends the walk.
        AEGP::Item folder = project.GetFirstProjItem();
        EXPECT_EQ(folder.GetItemName(), "Sources");
        AEGP::Item footage = project.GetNextProjItem(folder);
        EXPECT_EQ(footage.GetItemParentFolder().GetHandle(), folder.GetHandle());
        EXPECT_EQ(footage.GetItemDimensions().width, 640);
        AEGP::Item comp = project.GetNextProjItem(footage);
        EXPECT_EQ(comp.GetItemType(), AEGP_ItemType_COMP);
        EXPECT_EQ(project.GetNextProjItem(comp).GetHandle(), nullptr);

        // A name with accented, symbol and CJK characters must come back exactly as given, through
        // the u16 name that CreateNewFolder passes to the host.
        AEGP::Item named = project.GetProjectRootFolder().CreateNewFolder("Lumière ✓ 光");
        EXPECT_EQ(named.GetItemName(), "Lumière ✓ 光");
        AEGP::Stream stream = suites.GetEffect().GetNewEffectStreamByIndex(0);
        EXPECT_EQ(stream.GetStreamName(), "Threshold");
        stream.SetStreamName("Seuil « bas »");
        EXPECT_EQ(stream.GetStreamName(), "Seuil « bas »");
        // Sets HIDDEN with undoable false and set true, matching the "one_flag, undoableB, setB"
        // order. Reading back exactly HIDDEN shows the stream had no other dynamic flags set.
        stream.SetDynamicStreamFlag(AEGP_DynStreamFlag_HIDDEN, false, true);
        EXPECT_EQ(stream.GetDynamicStreamFlags(), AEGP_DynStreamFlag_HIDDEN);

        AEGP::Comp main = MainComp(suites);
        ASSERT_TRUE(main.IsAddLayerValid(footage));
        // The new layer goes in at index 0, so the composition now has two layers. ReorderLayer(1)
        // then moves it below, which puts the effect layer back at index 0.
        AEGP::Layer added = main.AddLayer(footage);
        EXPECT_EQ(added.GetLayerIndex(), 0);
        EXPECT_EQ(main.GetCompNumLayers(), 2);
        added.ReorderLayer(1);
        EXPECT_EQ(main.GetCompLayerByIndex(0).GetLayerID(), mEffectLayer->mId);
        EXPECT_EQ(main.GetLayerFromLayerID(added.GetLayerID()).GetHandle(), added.GetHandle());
        // Clearing VIDEO_ACTIVE leaves flags 0, so that was the added layer's only flag.
        added.SetLayerFlag(AEGP_LayerFlag_VIDEO_ACTIVE, false);
        EXPECT_EQ(added.GetLayerFlags(), 0);
        // A composition's own item cannot be added as a layer of itself.
        EXPECT_FALSE(main.IsAddLayerValid(main.GetItemFromComp()));
    });
}

// A script result is cut at its handle's size, and only one trailing NUL is dropped. "ab\0" gives
// "ab", "a\0b\0" keeps its inner NUL as "a\0b", and both an empty result and no result give "".
TEST_F(AegpWrapperTest, ScriptResultsAreReadWithinTheirSizeAndAlwaysFreed)
{
    using host::ScriptEngine;
    const struct {
        ScriptEngine::Answer answer;
        std::string text;
    } cases[] = {
        {ScriptEngine::Bytes(std::string("ab\0", 3)), "ab"},
        {ScriptEngine::Bytes("abc"), "abc"},
        {ScriptEngine::Bytes(""), ""},
        {ScriptEngine::NoResult(), ""},
        {ScriptEngine::Bytes(std::string("a\0b\0", 4)), std::string("a\0b", 3)},
    };
    InCall([&](AEGP::Suites& suites) {
        for (const auto& entry : cases) {
            mAegp.Scripts().SetAnswer(entry.answer);
            // Each case sets a new answer before its run, so every ExecuteScript reads only its
            // own result.
            EXPECT_EQ(suites.ExecuteScript("result()"), entry.text);
        }
    });
    // Each of the five runs reached the script engine. The fixture's audit at the end checks that
    // every result handle was freed.
    EXPECT_EQ(mAegp.Scripts().Scripts().size(), std::size(cases));
}

TEST_F(AegpWrapperTest, AFailingScriptThrowsTheHostsCodeAndErrorText)
{
    // The answer is set before the call, so the host's error text comes back with code
    // A_Err_GENERIC.
    mAegp.Scripts().SetAnswer(host::ScriptEngine::Error(A_Err_GENERIC, "ReferenceError: x is not defined"));
    InCall([](AEGP::Suites& suites) {
        try {
            suites.ExecuteScript("x");
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.mCode, A_Err_GENERIC);
            // The host's error text follows the quoted call text after a colon, inside the same
            // quoted message.
            EXPECT_THAT(e.what(), HasSubstr("&outScriptH, nullptr): ReferenceError: x is not defined\""));
        }
    });
}

// The host takes scripts as UTF-8 only, whatever it would have answered.
TEST_F(AegpWrapperTest, AScriptThatIsNotUtf8IsRefusedByTheHost)
{
    // Both answers, a text result and a plain run, are tried, so the refusal cannot depend on what
    // the engine would have answered.
    for (const host::ScriptEngine::Answer& answer : {host::ScriptEngine::Text("1"), host::ScriptEngine::Run()}) {
        // A window shown before, which the refused script must not leave as if it had shown it.
        mAegp.Scripts().SetAnswer(host::ScriptEngine::Run());
        // A first script shows one window, so the record of what the last run showed is not empty
        // before the refused script.
        InCall([](AEGP::Suites& suites) { suites.ExecuteScript("new Window('dialog', 'Earlier').show()"); });
        ASSERT_THAT(mAegp.Scripts().ShownByLastRun(), SizeIs(1));
        mAegp.Scripts().SetAnswer(answer);
        InCall([](AEGP::Suites& suites) {
            try {
                // A lone \xE9 byte with no continuation bytes is not valid UTF-8. The host refuses
                // the script, and the record of shown windows is reset as for a run that showed
                // nothing.
                suites.ExecuteScript("\"caf\xE9\"");
                ADD_FAILURE();
            } catch (const Exception& e) {
                EXPECT_EQ(e.mCode, A_Err_GENERIC);
                EXPECT_THAT(e.what(), HasSubstr("The script is not UTF-8"));
            }
        });
        EXPECT_THAT(mAegp.Scripts().ShownByLastRun(), IsEmpty());
    }
}

TEST_F(AegpWrapperTest, MissingCameraAndSourceGiveNullHandlesUnlessRequired)
{
    // The layer gets no source item, and the composition has no camera, so both lookups below have
    // nothing to find.
    host::Layer& solid = mAegp.GetProject().AddLayer(*mComp, "Null");
    InCall([&](AEGP::Suites& suites) {
        AEGP::Effect effect = suites.GetEffect();
        // Without the required flag, a missing camera gives a null handle instead of an error. The
        // same holds for GetLayerSourceItem(0) on the sourceless layer.
        EXPECT_EQ(effect.GetEffectCamera({0, 24}, 0).GetHandle(), nullptr);
        AEGP::Layer layer = MainComp(suites).GetLayerFromLayerID(solid.mId);
        EXPECT_EQ(layer.GetLayerSourceItem(0).GetHandle(), nullptr);
        const struct {
            std::function<void()> call;
            const char* message;
        } required[] = {
            {[&] { effect.GetEffectCamera({0, 24}, 1); }, "Failed to find the camera layer."},
            {[&] { layer.GetLayerSourceItem(1); }, "Failed to get the layer source item."},
        };
        // With the required flag, each lookup throws an Exception with code 512 and its own
        // message.
        for (const auto& entry : required) {
            try {
                entry.call();
                ADD_FAILURE() << entry.message;
            } catch (const Exception& e) {
                EXPECT_EQ(e.mCode, 512);
                EXPECT_THAT(e.what(), HasSubstr(entry.message));
            }
        }
    });
}

// The suite that gives an object back is acquired before the host makes the object: when the host
// cannot supply it, the call that would have made the object fails with its message, and nothing is
// left out.
TEST_F(AegpWrapperTest, AnObjectWhoseReleaseSuiteIsMissingIsNeverMade)
{
    using Call = std::function<void(AEGP::Suites&)>;
    // Each row removes the one suite that releases a kind of object. The memory-handle rows are
    // the four calls that return text through a handle: item name, stream name, footage path and
    // script result.
    const struct {
        host::SuiteId suite;
        const char* kind;
        Call call;
    } cases[] = {
        {host::kAEGPEffectSuite2, "effect", [](auto& s) { s.GetEffect(); }},
        {host::kAEGPStreamSuite9, "stream", [](auto& s) { s.GetEffect().GetNewEffectStreamByIndex(0); }},
        {host::kAEGPMemorySuite1, "memory handle", [](auto& s) { FootageItem(s).GetItemName(); }},
        {host::kAEGPMemorySuite1, "memory handle",
         [](auto& s) { s.GetEffect().GetNewEffectStreamByIndex(0).GetStreamName(); }},
        {host::kAEGPMemorySuite1, "memory handle",
         [](auto& s) { FootageItem(s).GetMainFootageFromItem().GetFootagePath(0, 0); }},
        {host::kAEGPMemorySuite1, "memory handle", [](auto& s) { s.ExecuteScript("1"); }},
    };
    // Between calls the host holds the plug-in's global data, and nothing else.
    const std::vector<std::string> books = mHost.Audit();
    // Each case measures against the count before it, and restores the suite afterwards, so the
    // next case starts with a complete host.
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.suite.mName) + " for a " + entry.kind);
        // Counted before the suite is removed, so any object made during the failing call would
        // raise the count.
        const int handedOut = mAegp.HandedOut(entry.kind);
        mHost.GetFaults().RemoveSuite(entry.suite);
        // The exception escapes the body, so the call's result is the missing-suite code, and the
        // host records its message.
        EXPECT_EQ(SendInCall(entry.call), PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_EQ(mHost.LastMessage(), "Unexpected exception with code PF_Err_BAD_CALLBACK_PARAM");
        mHost.GetFaults().RestoreSuite(entry.suite);
        // An unchanged count shows the object was never made. Audit books equal to the earlier
        // snapshot show nothing was left outstanding either.
        EXPECT_EQ(mAegp.HandedOut(entry.kind), handedOut);
        EXPECT_EQ(mHost.Audit(), books);
    }
}

// The books keep what is out, not every object ever handed out, and still know a handle that was
// given back.
TEST_F(AegpWrapperTest, TheBooksHoldOnlyWhatIsOutAndKnowWhatWasGivenBack)
{
    InCall([](AEGP::Suites& suites) {
        // The temporary Effect is disposed at the end of this statement, so the direct dispose on
        // the next line comes after the handle was already given back.
        const AEGP_EffectRefH given = suites.GetEffect().GetHandle();
        EXPECT_EQ(suites.GetSuites().EffectSuite2()->AEGP_DisposeEffect(given), PF_Err_NONE);
    });
    // The late dispose still returns PF_Err_NONE, but the host notes it, and the fixture's
    // end-of-test audit expects exactly this finding.
    mExpectedFindings = {"AEGP: Dispose of effect #1 after it was given back"};

    // Held is measured after one call of the same kind the loop repeats, so the books already know
    // these kinds.
    InCall([](AEGP::Suites& suites) { FootageItem(suites).GetMainFootageFromItem(); });
    const std::size_t held = mAegp.Held();
    // 1000 rounds each make and give back an effect, a stream and a value, and borrow a footage.
    // If the books grew per object ever handed out, Held would rise by thousands.
    InCall([](AEGP::Suites& suites) {
        for (int i = 0; i < 1000; ++i) {
            AEGP::Effect effect = suites.GetEffect();
            effect.GetNewEffectStreamByIndex(1).GetNewStreamValue(AEGP_LTimeMode_CompTime, {0, 24}, false);
            FootageItem(suites).GetMainFootageFromItem();
        }
    });
    EXPECT_EQ(mAegp.Held(), held);
}

// Render threads call the project-model suites at once; the host serves them one at a time.
TEST_F(AegpWrapperTest, SeveralThreadsUseTheSuitesAtOnce)
{
    // Replaces the "About" operation, so every PF_Cmd_ABOUT sent from a thread runs this loop with
    // its own Suites, outside InCall.
    Script().mOperations["About"] = [] {
        AEGP::Suites suites(kPluginId);
        for (int i = 0; i < 200; ++i) {
            AEGP::Effect effect = suites.GetEffect();
            AEGP::Stream stream = effect.GetNewEffectStreamByIndex(1);
            EXPECT_EQ(stream.GetStreamName(), "Intensity");
            stream.GetNewStreamValue(AEGP_LTimeMode_CompTime, {0, 24}, false);
            // MainComp makes its own Effect through EffectLayer, which is the second effect of
            // each round.
            EXPECT_EQ(MainComp(suites).GetItemFromComp().GetItemDimensions().width, 1920);
        }
    };
    // Four threads × 200 rounds × 2 effects give the 1600 effects expected at the end. Each thread
    // writes only its own slot, results[i].
    std::vector<PF_Err> results(4, PF_Err_NONE);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([this, &results, i] { results[i] = mHost.Send(PF_Cmd_ABOUT); });
    }
    // The threads are joined before results is read, so every slot has its final value.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_THAT(results, ::testing::Each(PF_Err_NONE));
    // Two effects each round: one read the stream, one found the composition.
    EXPECT_EQ(mAegp.HandedOut("effect"), 1600);
}

// Building Suites outside a proper host call fails in the constructor with a bare int, not an
// Exception, so the code is caught as int. ADD_FAILURE is reached only if construction succeeded.
TEST(AegpSuitesTest, ACallWithoutABasicSuiteThrowsTheMissingSuiteCode)
{
    TestHostCall call;
    try {
        AEGP::Suites suites(1);
        ADD_FAILURE();
    } catch (int code) {
        EXPECT_EQ(code, PF_Err_BAD_CALLBACK_PARAM);
    }
}

} // namespace
} // namespace ko::test
