// The sequence-data record a project hands back: every block classifies, and a valid record's
// versions write the same record again.
#include "../Support/FuzzCheck.h"

#include <PluginBase/AE/SequenceDataAE.h>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const ko::SequenceDataInfo info = ko::ParseSequenceData(size == 0 ? nullptr : data, size);
    if (info.mKind == ko::SequenceDataKind::Valid) {
        const auto record = ko::MakeSequenceRecord(data[0], info.mVersions);
        // The reserved bytes 5 to 7 are not read.
        fuzz::Check(std::memcmp(record.data(), data, 5) == 0 && std::memcmp(record.data() + 8, data + 8, 16) == 0,
                    "a valid record does not write back as it was read");
    } else {
        fuzz::Check(info.mKind == ko::SequenceDataKind::Temp || info.mVersions == ko::SequenceVersions{},
                    "a block without versions reports versions");
    }
    return 0;
}
