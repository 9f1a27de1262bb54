/*
 * Wraps a layer handle without owning it. It reads the layer's identity, order, flags, timing,
 * transform, stream values and light type, and can reorder the layer and set its flags. Every call
 * goes through the shared Suites and turns a non-zero host result into an exception. Timing
 * queries take an A_Time and a time mode chosen by the caller. The parent comp and source item it
 * returns are non-owning wrappers too.
 */
#include <PluginBase/AE/AEGP/Layer.h>

#include <PluginBase/AE/AEGP/Comp.h>
#include <PluginBase/AE/AEGP/Item.h>
#include <PluginBase/AE/AEGP/Suites.h>
#include <PluginBase/Parameters/HostValueConversions.h>

#include "AE/AEGP/HostCalls.h"

namespace ko::AEGP {

Layer::Layer(Suites& suites, AEGP_LayerH handle)
    : mSuites(suites)
    , mOwnership(0)
    , mLayerHandle(handle)
{
}

AEGP_LayerIDVal Layer::GetLayerID()
{
    AEGP_LayerIDVal layerId = 0;
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_GetLayerID(mLayerHandle, &layerId),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerID(mLayerHandle, &layerId)");
    return layerId;
}

// The index comes straight from the host, and ReorderLayer takes a value in the same form.
A_long Layer::GetLayerIndex()
{
    A_long layerIndex = 0;
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_GetLayerIndex(mLayerHandle, &layerIndex),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerIndex(mLayerHandle, &layerIndex)");
    return layerIndex;
}

// The new position goes to the host unchanged. A position the host rejects throws and leaves the
// layer in place.
void Layer::ReorderLayer(A_long layerIndex)
{
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_ReorderLayer(mLayerHandle, layerIndex),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_ReorderLayer(mLayerHandle, layerIndex)");
}

AEGP_LayerFlags Layer::GetLayerFlags()
{
    AEGP_LayerFlags flags = 0;
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_GetLayerFlags(mLayerHandle, &flags),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerFlags(mLayerHandle, &flags)");
    return flags;
}

// Sets or clears one flag per call. val is mapped to the host's 1 or 0.
void Layer::SetLayerFlag(AEGP_LayerFlags singleFlag, bool val)
{
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_SetLayerFlag(mLayerHandle, singleFlag,
                                                                       val ? detail::kTrue : detail::kFalse),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_SetLayerFlag( mLayerHandle, singleFlag, val ? TRUE "
                  ": FALSE)");
}

AEGP_ObjectType Layer::GetLayerObjectType()
{
    AEGP_ObjectType objectType = -1;
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_GetLayerObjectType(mLayerHandle, &objectType),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerObjectType(mLayerHandle, &objectType)");
    return objectType;
}

Comp Layer::GetLayerParentComp()
{
    AEGP_CompH compHandle = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_GetLayerParentComp(mLayerHandle, &compHandle),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerParentComp(mLayerHandle, &compHandle)");
    return Comp(mSuites, compHandle);
}

// Works like Effect::GetEffectCamera: only a mustExist of exactly 1 turns a null source into a
// throw. Otherwise a non-owning Item over a null handle is returned.
Item Layer::GetLayerSourceItem(A_long mustExist)
{
    AEGP_ItemH itemHandle = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_GetLayerSourceItem(mLayerHandle, &itemHandle),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerSourceItem(mLayerHandle, &itemHandle)");
    if (!itemHandle && mustExist == 1) {
        KO_FAIL("Failed to get the layer source item.");
    }
    return Item(mSuites, itemHandle);
}

A_Time Layer::GetLayerDuration(AEGP_LTimeMode timeMode)
{
    // {0, 1} is zero time with scale 1, so the result is a well-formed A_Time even if the host
    // writes nothing.
    A_Time duration{0, 1};
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_GetLayerDuration(mLayerHandle, timeMode, &duration),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerDuration( mLayerHandle, timeMode, "
                  "&duration)");
    return duration;
}

A_Time Layer::GetLayerInPoint(AEGP_LTimeMode timeMode)
{
    A_Time inPoint{0, 1};
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_GetLayerInPoint(mLayerHandle, timeMode, &inPoint),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerInPoint( mLayerHandle, timeMode, "
                  "&inPoint)");
    return inPoint;
}

// compTtime is a comp time, such as one from Effect::ConvertEffectToCompTime.
glm::mat4 Layer::GetLayerToWorldXform(const A_Time& compTtime)
{
    A_Matrix4 matrix{};
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_GetLayerToWorldXform(mLayerHandle, &compTtime, &matrix),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerToWorldXform( mLayerHandle, &compTtime, "
                  "&matrix)");
    glm::mat4 result;
    // glm indexes column first, so host row i lands in glm column i. Each element passes through
    // ToHostFloat on the way.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            result[i][j] = ToHostFloat(matrix.mat[i][j]);
        }
    }
    return result;
}

// preExpression picks, through the host's boolean, whether the stream is read before expressions
// are applied.
AEGP_StreamVal2 Layer::GetLayerStreamValue(AEGP_LayerStream whichStream, AEGP_LTimeMode timeMode,
                                           const A_Time& timePT, bool preExpression)
{
    // Value-initialised, so any part of the returned value the host leaves unwritten is zero.
    AEGP_StreamVal2 streamVal{};
    KO_AEGP_CHECK(mSuites.GetSuites().StreamSuite5()->AEGP_GetLayerStreamValue(
                      mLayerHandle, whichStream, timeMode, &timePT, preExpression ? detail::kTrue : detail::kFalse,
                      &streamVal, nullptr),
                  "Failed to call GetSuites().StreamSuite5()->AEGP_GetLayerStreamValue(mLayerHandle, whichStream, "
                  "timeMode, &timePT, preExpressionB, &streamVal, nullptr)");
    return streamVal;
}

AEGP_LightType Layer::GetLightType()
{
    // -1 is returned only if the host reports success without writing a type.
    AEGP_LightType lightType = -1;
    KO_AEGP_CHECK(mSuites.GetSuites().LightSuite2()->AEGP_GetLightType(mLayerHandle, &lightType),
                  "Failed to call GetSuites().LightSuite2()->AEGP_GetLightType(mLayerHandle, &lightType)");
    return lightType;
}

} // namespace ko::AEGP
