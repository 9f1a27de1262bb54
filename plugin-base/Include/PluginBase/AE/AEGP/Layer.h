#pragma once

#include <Host/Suites.h>

#include <glm/mat4x4.hpp>

namespace ko::AEGP {

class Comp;
class Item;
class Suites;

// A layer of a composition; borrowed from the host.
class Layer {
public:
    Layer(Suites& suites, AEGP_LayerH handle);

    AEGP_LayerH GetHandle() const { return mLayerHandle; }

    AEGP_LayerIDVal GetLayerID();
    A_long GetLayerIndex();
    void ReorderLayer(A_long layerIndex);
    AEGP_LayerFlags GetLayerFlags();
    void SetLayerFlag(AEGP_LayerFlags singleFlag, bool value);
    AEGP_ObjectType GetLayerObjectType();
    Comp GetLayerParentComp();
    // The layer's source. When it has none, mustExist 1 throws and any other value gives an item
    // with a null handle.
    Item GetLayerSourceItem(A_long mustExist);
    A_Time GetLayerDuration(AEGP_LTimeMode timeMode);
    A_Time GetLayerInPoint(AEGP_LTimeMode timeMode);
    // The host's matrix element by element: element [i][j] of the host is column i, row j here.
    glm::mat4 GetLayerToWorldXform(const A_Time& compTime);
    AEGP_StreamVal2 GetLayerStreamValue(AEGP_LayerStream whichStream, AEGP_LTimeMode timeMode, const A_Time& time,
                                        bool preExpression);
    AEGP_LightType GetLightType();

protected:
    Suites& mSuites;
    A_long mOwnership;
    AEGP_LayerH mLayerHandle;
};

} // namespace ko::AEGP
