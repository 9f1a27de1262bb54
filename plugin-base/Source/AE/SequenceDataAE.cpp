/*
 * Builds and parses the sequence data record kept for each effect instance. The record is a
 * fixed-size little-endian block holding a state byte, a tag, the record size, a format version
 * and the plug-in and UI versions. ParseSequenceData classifies any block as empty, a valid
 * record, a placeholder, or none of these, and the AE entry points reach blocks through host
 * handles locked by WithLockedBlock. Setup creates a live record, and Flatten writes a flat copy.
 * Resetup turns anything but a live record into a new live one. WriteSequenceVersionsAE updates
 * only a live record.
 */
#include <PluginBase/AE/SequenceDataAE.h>

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/ScopeExit.h>

#include <algorithm>
#include <cstring>

namespace ko {
namespace {

constexpr uint8_t kMagic[4] = {'K', 'O', 'S', 'D'};
constexpr uint8_t kTempMagic[4] = {'T', 'E', 'M', 'P'};
// Stored at bytes 12..15 of every record; a record with any other value fails ParseRecord.
constexpr uint32_t kFormatVersion = 1;
// A block of this size that carries neither magic is what a host keeps for an instance that never
// had sequence data.
constexpr uint64_t kEmptyPlaceholderSize = 16;
constexpr uint64_t kTempMinimumSize = 16;

enum class ByteOrder { Little, Big };

// Assembles four bytes in either order: bytes 01 00 00 00 read as 1 for Little and as 0x01000000
// for Big.
uint32_t Read32(const uint8_t* bytes, ByteOrder order)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int shift = order == ByteOrder::Little ? 8 * i : 8 * (3 - i);
        value |= uint32_t(bytes[i]) << shift;
    }
    return value;
}

// Always writes little-endian, matching how ParseRecord reads records.
void Write32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

bool HasMagic(const uint8_t* bytes, uint64_t size, const uint8_t (&magic)[4])
{
    // The tag sits at bytes 1..4, after the state byte, so at least 5 bytes are needed.
    return size >= 5 && std::equal(magic, magic + 4, bytes + 1);
}

SequenceDataInfo ParseRecord(const uint8_t* bytes, uint64_t size)
{
    // Byte 0 holds the state (at most kSequenceStateFlat), bytes 8..11 the record size, 12..15 the
    // format version, 16..19 the plug-in version and 20..23 the UI version. The block size must
    // match exactly.
    const bool valid = size == kSequenceRecordSize && bytes[0] <= kSequenceStateFlat &&
                       Read32(bytes + 8, ByteOrder::Little) == kSequenceRecordSize &&
                       Read32(bytes + 12, ByteOrder::Little) == kFormatVersion;
    if (!valid) {
        return {};
    }
    return {SequenceDataKind::Valid, {Read32(bytes + 16, ByteOrder::Little), Read32(bytes + 20, ByteOrder::Little)}};
}

// The length field of a placeholder was written in either byte order; the one that gives a length
// inside the block wins, and the version is read in the same order.
SequenceDataInfo ParseTemp(const uint8_t* bytes, uint64_t size)
{
    if (size < kTempMinimumSize || bytes[0] != 1) {
        return {};
    }
    // The length must leave room for the 8-byte header. In a 16-byte block only 8 fits, so bytes
    // 00 00 00 08 fail as Little (0x08000000) and pass as Big.
    const auto fits = [size](uint32_t length) { return length >= 8 && length <= size - 8; };
    ByteOrder order = ByteOrder::Little;
    if (!fits(Read32(bytes + 8, order))) {
        order = ByteOrder::Big;
        if (!fits(Read32(bytes + 8, order))) {
            return {};
        }
    }
    // A placeholder carries no UI version, so it reports 0.
    return {SequenceDataKind::Temp, {Read32(bytes + 12, order), 0}};
}

const PF_HandleSuite& Handles()
{
    return *AEGPSuites().HandleSuite1();
}

// Runs read on the locked block of handle (size bytes); 4 when the host will not lock it.
template <typename Read>
PF_Err WithLockedBlock(PF_Handle handle, Read read)
{
    const PF_HandleSuite& handles = Handles();
    auto* block = static_cast<uint8_t*>(handles.host_lock_handle(handle));
    if (!block) {
        return PF_Err_OUT_OF_MEMORY;
    }
    // Unlocks once read returns, whatever error read reports.
    ScopeExit unlock([&handles, handle] { handles.host_unlock_handle(handle); });
    return read(block);
}

} // namespace

SequenceDataInfo ParseSequenceData(const uint8_t* bytes, uint64_t size)
{
    if (size <= 1) {
        // A zero-size block, or a one-byte block with data, counts as empty. A one-byte size with
        // no bytes pointer does not.
        return {bytes || size == 0 ? SequenceDataKind::Empty : SequenceDataKind::Invalid, {}};
    }
    if (!bytes) {
        return {};
    }
    if (HasMagic(bytes, size, kMagic)) {
        return ParseRecord(bytes, size);
    }
    if (HasMagic(bytes, size, kTempMagic)) {
        return ParseTemp(bytes, size);
    }
    if (size == kEmptyPlaceholderSize) {
        return {SequenceDataKind::Empty, {}};
    }
    return {};
}

std::array<uint8_t, kSequenceRecordSize> MakeSequenceRecord(uint8_t state, const SequenceVersions& versions)
{
    std::array<uint8_t, kSequenceRecordSize> record{};
    record[0] = state;
    std::copy(std::begin(kMagic), std::end(kMagic), record.begin() + 1);
    Write32(record.data() + 8, kSequenceRecordSize);
    Write32(record.data() + 12, kFormatVersion);
    Write32(record.data() + 16, versions.mPluginVersion);
    Write32(record.data() + 20, versions.mUIVersion);
    return record;
}

PF_Err ReadSequenceData(PF_Handle handle, SequenceVersions& versions)
{
    // Cleared first, so a missing handle or a zero-size block yields default versions with no
    // error.
    versions = {};
    if (!handle) {
        return PF_Err_NONE;
    }
    const uint64_t size = Handles().host_get_handle_size(handle);
    if (size == 0) {
        return PF_Err_NONE;
    }
    return WithLockedBlock(handle, [size, &versions](const uint8_t* block) {
        const SequenceDataInfo info = ParseSequenceData(block, size);
        // Only an invalid block is an error; empty and placeholder blocks return whatever versions
        // they parsed to.
        if (info.mKind == SequenceDataKind::Invalid) {
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        }
        versions = info.mVersions;
        return PF_Err_NONE;
    });
}

PF_Err ReadSequenceVersionsAE(const PF_InData* inData, SequenceVersions& versions)
{
    return ReadSequenceData(inData->sequence_data, versions);
}

PF_Err CreateSequenceDataHandle(PF_OutData* outData, const SequenceVersions& versions, uint8_t state)
{
    const PF_HandleSuite& handles = Handles();
    const PF_Handle handle = handles.host_new_handle(kSequenceRecordSize);
    if (!handle) {
        return PF_Err_OUT_OF_MEMORY;
    }
    auto* block = static_cast<uint8_t*>(handles.host_lock_handle(handle));
    // A lock failure disposes the new handle so nothing leaks. outData is updated only on success.
    if (!block) {
        handles.host_dispose_handle(handle);
        return PF_Err_OUT_OF_MEMORY;
    }
    const auto record = MakeSequenceRecord(state, versions);
    std::copy(record.begin(), record.end(), block);
    handles.host_unlock_handle(handle);
    // The previous handle is not touched; disposing it is left to the caller.
    outData->sequence_data = handle;
    return PF_Err_NONE;
}

PF_Err SetupSequenceDataAE(PF_InData*, PF_OutData* outData, const SequenceVersions& versions)
{
    return CreateSequenceDataHandle(outData, versions, kSequenceStateLive);
}

PF_Err ResetupSequenceDataAE(PF_InData* inData, PF_OutData* outData)
{
    SequenceVersions versions;
    if (const PF_Err error = ReadSequenceVersionsAE(inData, versions)) {
        return error;
    }
    const PF_Handle old = inData->sequence_data;
    bool live = false;
    // Only a block of exactly the record size is checked for the live state byte; anything else is
    // rebuilt.
    if (old && Handles().host_get_handle_size(old) == kSequenceRecordSize) {
        if (const PF_Err error = WithLockedBlock(old, [&live](const uint8_t* block) {
                live = block[0] == kSequenceStateLive;
                return PF_Err_NONE;
            })) {
            return error;
        }
    }
    if (live) {
        // A live record is handed back as it is, keeping its versions.
        outData->sequence_data = old;
        return PF_Err_NONE;
    }
    // A flat record, a placeholder or an empty block becomes a new live record with the versions
    // just read. The old handle is disposed only after that succeeds.
    if (const PF_Err error = CreateSequenceDataHandle(outData, versions, kSequenceStateLive)) {
        return error;
    }
    if (old) {
        Handles().host_dispose_handle(old);
    }
    return PF_Err_NONE;
}

PF_Err FlattenSequenceDataAE(PF_InData* inData, PF_OutData* outData, uint32_t version, bool disposeOld)
{
    SequenceVersions versions;
    if (const PF_Err error = ReadSequenceVersionsAE(inData, versions)) {
        return error;
    }
    // The saved UI version is kept while the plug-in version becomes the running one.
    versions.mPluginVersion = version;
    if (const PF_Err error = CreateSequenceDataHandle(outData, versions, kSequenceStateFlat)) {
        return error;
    }
    // With disposeOld false, the live handle stays with the instance.
    if (disposeOld && inData->sequence_data) {
        Handles().host_dispose_handle(inData->sequence_data);
    }
    return PF_Err_NONE;
}

PF_Err SetdownSequenceDataAE(PF_InData* inData, PF_OutData* outData)
{
    if (inData->sequence_data) {
        Handles().host_dispose_handle(inData->sequence_data);
    }
    // Cleared even when there was no handle, so the host never gets a disposed handle back.
    outData->sequence_data = nullptr;
    return PF_Err_NONE;
}

PF_Err WriteSequenceVersionsAE(PF_InData* inData, const SequenceVersions& versions)
{
    const PF_Handle handle = inData->sequence_data;
    // Refuses a handle that is missing or not exactly one record long.
    if (!handle || Handles().host_get_handle_size(handle) != kSequenceRecordSize) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    return WithLockedBlock(handle, [&versions](uint8_t* block) {
        // A flat record, or another block of record size that does not parse as valid, is refused.
        // Only a valid live record is overwritten in place.
        if (ParseSequenceData(block, kSequenceRecordSize).mKind != SequenceDataKind::Valid ||
            block[0] != kSequenceStateLive) {
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        }
        const auto record = MakeSequenceRecord(kSequenceStateLive, versions);
        std::copy(record.begin(), record.end(), block);
        return PF_Err_NONE;
    });
}

} // namespace ko
