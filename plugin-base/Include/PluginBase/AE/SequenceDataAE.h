#pragma once

#include <Host/EffectRecords.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace ko {

// The versions an effect instance's sequence data carries: the plug-in that last wrote it and the
// version of the effect's parameter UI.
struct SequenceVersions {
    uint32_t mPluginVersion = 0;
    uint32_t mUIVersion = 0;

    friend bool operator==(const SequenceVersions&, const SequenceVersions&) = default;
};

// The sequence-data record: 24 bytes, every field little-endian whatever the machine.
inline constexpr std::size_t kSequenceRecordSize = 24;
inline constexpr uint8_t kSequenceStateLive = 0;
inline constexpr uint8_t kSequenceStateFlat = 1;

enum class SequenceDataKind {
    Empty,   // nothing saved: versions 0
    Valid,   // a record of this framework
    Temp,    // a placeholder block of an older framework, carrying the plug-in version only
    Invalid, // anything else
};

struct SequenceDataInfo {
    SequenceDataKind mKind = SequenceDataKind::Invalid;
    SequenceVersions mVersions;
};

// Classifies size bytes of host data (bytes may be null only with size 0).
SequenceDataInfo ParseSequenceData(const uint8_t* bytes, uint64_t size);

// The record's bytes.
std::array<uint8_t, kSequenceRecordSize> MakeSequenceRecord(uint8_t state, const SequenceVersions& versions);

// Sequence data of the current host call. Each answers a host error code: 0, 4 (no memory, or a
// handle the host would not lock) or 512 (data that is not sequence data of this framework). A
// handle is locked only while it is read or written; nothing changes in out_data on failure.
PF_Err ReadSequenceData(PF_Handle handle, SequenceVersions& versions);
PF_Err ReadSequenceVersionsAE(const PF_InData* inData, SequenceVersions& versions);
PF_Err CreateSequenceDataHandle(PF_OutData* outData, const SequenceVersions& versions, uint8_t state);
PF_Err SetupSequenceDataAE(PF_InData* inData, PF_OutData* outData, const SequenceVersions& versions);
PF_Err ResetupSequenceDataAE(PF_InData* inData, PF_OutData* outData);
PF_Err FlattenSequenceDataAE(PF_InData* inData, PF_OutData* outData, uint32_t version, bool disposeOld);
PF_Err SetdownSequenceDataAE(PF_InData* inData, PF_OutData* outData);
// Rewrites the versions of a live record in place.
PF_Err WriteSequenceVersionsAE(PF_InData* inData, const SequenceVersions& versions);

} // namespace ko
