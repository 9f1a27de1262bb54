/*
 * Wraps a borrowed host composition handle, reaching its layers by index or layer id, adding items
 * as layers and giving back its own item.
 */
#pragma once

#include <Host/Suites.h>

namespace ko::AEGP {

class Item;
class Layer;
class Suites;

// A composition of the project; borrowed from the host.
class Comp {
public:
    Comp(Suites& suites, AEGP_CompH handle);

    AEGP_CompH GetHandle() const { return mCompHandle; }

    A_long GetCompNumLayers();
    Layer GetCompLayerByIndex(A_long layerIndex);
    Layer GetLayerFromLayerID(AEGP_LayerIDVal layerId);
    bool IsAddLayerValid(const Item& itemToAdd);
    Layer AddLayer(const Item& itemToAdd);
    Item GetItemFromComp();

private:
    // Referenced, not owned: a comp must not outlive these Suites.
    Suites& mSuites;
    A_long mOwnership;
    AEGP_CompH mCompHandle;
};

} // namespace ko::AEGP
