/*
 * Wraps a composition handle that it does not own (mOwnership 0), so nothing is disposed when a
 * Comp goes away. Each method makes one layer-suite or comp-suite call through the shared Suites
 * and turns a non-zero result into an exception. Layers and items it hands back are also
 * non-owning wrappers built over the same Suites.
 */
#include <PluginBase/AE/AEGP/Comp.h>

#include <PluginBase/AE/AEGP/Item.h>
#include <PluginBase/AE/AEGP/Layer.h>
#include <PluginBase/AE/AEGP/Suites.h>

#include "AE/AEGP/HostCalls.h"

namespace ko::AEGP {

Comp::Comp(Suites& suites, AEGP_CompH handle)
    : mSuites(suites)
    , mOwnership(0)
    , mCompHandle(handle)
{
}

A_long Comp::GetCompNumLayers()
{
    A_long numLayers = 0;
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_GetCompNumLayers(mCompHandle, &numLayers),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_GetCompNumLayers(mCompHandle, &numLayers)");
    return numLayers;
}

// layerIndex goes to the host unchanged. An index the host rejects comes back as an exception.
Layer Comp::GetCompLayerByIndex(A_long layerIndex)
{
    AEGP_LayerH layerH = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_GetCompLayerByIndex(mCompHandle, layerIndex, &layerH),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_GetCompLayerByIndex( mCompHandle, layerIndex, "
                  "&layerH)");
    return Layer(mSuites, layerH);
}

Layer Comp::GetLayerFromLayerID(AEGP_LayerIDVal layerId)
{
    AEGP_LayerH layerH = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_GetLayerFromLayerID(mCompHandle, layerId, &layerH),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_GetLayerFromLayerID( mCompHandle, layerId, &layerH)");
    return Layer(mSuites, layerH);
}

// Asks the host whether itemToAdd may become a layer of this comp. Any non-zero host boolean
// counts as true.
bool Comp::IsAddLayerValid(const Item& itemToAdd)
{
    A_Boolean isValid = detail::kFalse;
    KO_AEGP_CHECK(
        mSuites.GetSuites().LayerSuite8()->AEGP_IsAddLayerValid(itemToAdd.mItemHandle, mCompHandle, &isValid),
        "Failed to call GetSuites().LayerSuite8()->AEGP_IsAddLayerValid( itemToAdd.mItemHandle, mCompHandle, "
        "&isValid)");
    return isValid != detail::kFalse;
}

// The new layer comes back as a non-owning Layer, so the wrapper never disposes it.
Layer Comp::AddLayer(const Item& itemToAdd)
{
    AEGP_LayerH layerH = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().LayerSuite8()->AEGP_AddLayer(itemToAdd.mItemHandle, mCompHandle, &layerH),
                  "Failed to call GetSuites().LayerSuite8()->AEGP_AddLayer( itemToAdd.mItemHandle, mCompHandle, "
                  "&layerH)");
    return Layer(mSuites, layerH);
}

// The project item behind this comp, for item-level queries such as Item::GetItemDimensions.
Item Comp::GetItemFromComp()
{
    AEGP_ItemH itemH = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().CompSuite4()->AEGP_GetItemFromComp(mCompHandle, &itemH),
                  "Failed to call GetSuites().CompSuite4()->AEGP_GetItemFromComp(mCompHandle, &itemH)");
    return Item(mSuites, itemH);
}

} // namespace ko::AEGP
