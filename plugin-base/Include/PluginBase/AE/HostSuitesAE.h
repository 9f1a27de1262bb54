/*
 * Hands out host suites for one host call by slot. Each public accessor names a slot, Get casts
 * what Acquire answers for it, and Acquire fetches the suite from the basic suite the first time
 * that slot is asked for. mSuites and mAcquired are parallel arrays indexed by slot, so a slot's
 * pointer and its acquired flag stay together. Nothing is acquired before an accessor is called.
 */
#pragma once

#include <Host/Suites.h>

#include <array>
#include <cstddef>

namespace ko {

// The suites of one host call, acquired from the host's basic suite by name and version on first use
// and released together when the cache goes. A suite the host cannot supply throws the plain integer
// PF_Err_BAD_CALLBACK_PARAM (516), which EffectMain reports as an unexpected exception.
class HostSuites {
public:
    // Only stores the basic suite, so construction cannot fail; any failure appears later, at the
    // first accessor that needs a suite.
    explicit HostSuites(const SPBasicSuite* basicSuite) noexcept;
    ~HostSuites();
    // Copying is deleted because two copies would each release the same acquired suites when they
    // go.
    HostSuites(const HostSuites&) = delete;
    HostSuites& operator=(const HostSuites&) = delete;

    const SPBasicSuite* GetBasicSuite() const { return mBasicSuite; }

    const PF_HandleSuite* HandleSuite1() { return Get<PF_HandleSuite>(Slot::Handle); }
    const PF_ParamUtilsSuite* ParamUtilsSuite3() { return Get<PF_ParamUtilsSuite>(Slot::ParamUtils); }
    const PF_PathQuerySuite* PathQuerySuite1() { return Get<PF_PathQuerySuite>(Slot::PathQuery); }
    const PF_PathDataSuite* PathDataSuite1() { return Get<PF_PathDataSuite>(Slot::PathData); }
    // Accessors that share a suite type, such as the three utility accessors, use distinct slots.
    // Each is therefore acquired, cached and released on its own.
    const AEGP_UtilitySuite* UtilitySuite3() { return Get<AEGP_UtilitySuite>(Slot::Utility7); }
    const AEGP_UtilitySuite* UtilitySuite5() { return Get<AEGP_UtilitySuite>(Slot::Utility11); }
    const AEGP_UtilitySuite* UtilitySuite6() { return Get<AEGP_UtilitySuite>(Slot::Utility13); }
    const AEGP_RegisterSuite* RegisterSuite5() { return Get<AEGP_RegisterSuite>(Slot::Register); }
    const AEGP_MemorySuite* MemorySuite1() { return Get<AEGP_MemorySuite>(Slot::Memory); }
    const AEGP_PFInterfaceSuite* PFInterfaceSuite1() { return Get<AEGP_PFInterfaceSuite>(Slot::PFInterface); }
    const AEGP_EffectSuite* EffectSuite2() { return Get<AEGP_EffectSuite>(Slot::Effect); }
    const AEGP_ProjSuite* ProjSuite6() { return Get<AEGP_ProjSuite>(Slot::Proj); }
    const AEGP_ItemSuite* ItemSuite6() { return Get<AEGP_ItemSuite>(Slot::Item10); }
    const AEGP_ItemSuite* ItemSuite9() { return Get<AEGP_ItemSuite>(Slot::Item14); }
    const AEGP_FootageSuite* FootageSuite5() { return Get<AEGP_FootageSuite>(Slot::Footage); }
    const AEGP_CompSuite* CompSuite4() { return Get<AEGP_CompSuite>(Slot::Comp); }
    const AEGP_LayerSuite* LayerSuite8() { return Get<AEGP_LayerSuite>(Slot::Layer); }
    const AEGP_StreamSuite* StreamSuite2() { return Get<AEGP_StreamSuite>(Slot::Stream7); }
    const AEGP_StreamSuite* StreamSuiteForDisposal() { return Get<AEGP_StreamSuite>(Slot::Stream9); }
    const AEGP_StreamSuite* StreamSuite5() { return Get<AEGP_StreamSuite>(Slot::Stream10); }
    const AEGP_DynamicStreamSuite* DynamicStreamSuite4() { return Get<AEGP_DynamicStreamSuite>(Slot::DynamicStream); }
    const AEGP_LightSuite* LightSuite2() { return Get<AEGP_LightSuite>(Slot::Light); }
    const AEGP_CameraSuite* CameraSuite2() { return Get<AEGP_CameraSuite>(Slot::Camera); }

private:
    // Each enumerator indexes both arrays, and Count sizes them, so Count must stay last. A new
    // suite needs a new enumerator placed before Count as well as an accessor.
    enum class Slot {
        Handle,
        ParamUtils,
        PathQuery,
        PathData,
        Utility7,
        Utility11,
        Utility13,
        Register,
        Memory,
        PFInterface,
        Effect,
        Proj,
        Item10,
        Item14,
        Footage,
        Comp,
        Layer,
        Stream7,
        Stream9,
        Stream10,
        DynamicStream,
        Light,
        Camera,
        Count
    };

    // Only casts: the Suite type must be the type of the suite behind that slot, because a
    // static_cast from const void* cannot check this.
    template <typename Suite>
    const Suite* Get(Slot slot)
    {
        return static_cast<const Suite*>(Acquire(slot));
    }
    const void* Acquire(Slot slot);

    const SPBasicSuite* mBasicSuite;
    // Value-initialised, so every slot starts as a null pointer and is not marked acquired.
    std::array<const void*, static_cast<std::size_t>(Slot::Count)> mSuites{};
    std::array<bool, static_cast<std::size_t>(Slot::Count)> mAcquired{};
};

} // namespace ko
