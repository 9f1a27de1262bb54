// The custom values read from bytes: the ramp's binary record (its flat form in projects) and the
// byte-count form of the JSON reader every type has. The first byte picks which. A ramp that is
// read must write a record that reads back to the same record.
#include "../Support/FuzzCheck.h"

#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/VectorPath2DData.h>
#include <PluginBase/Ramp.h>

#include <exception>
#include <string>

namespace {

std::string Record(const ko::Ramp& ramp)
{
    std::string bytes(static_cast<std::size_t>(ramp.ToBin(nullptr)), '\0');
    ramp.ToBin(bytes.data());
    return bytes;
}

void ReadRampRecord(std::string_view bytes)
{
    ko::Ramp ramp(0, 1.0f, 1.0f);
    try {
        ramp.FromBin(static_cast<int32_t>(bytes.size()), bytes.data());
    } catch (const std::exception&) {
        return;
    }
    const std::string written = Record(ramp);
    ko::Ramp again(0, 1.0f, 1.0f);
    again.FromBin(static_cast<int32_t>(written.size()), written.data());
    fuzz::Check(Record(again) == written, "the written ramp record reads back to another ramp");
}

template <typename T, typename... Arguments>
void ReadJSONBytes(std::string_view bytes, Arguments... defaults)
{
    T value(defaults...);
    try {
        value.FromJSONBytes(static_cast<int32_t>(bytes.size()), bytes.data());
        value.ToJSON();
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const auto [selector, bytes] = fuzz::Select(data, size);
    switch (selector % 3) {
    case 0:
        ReadRampRecord(bytes);
        break;
    case 1:
        ReadJSONBytes<ko::Gradient>(bytes, 3, glm::vec3(1.0f), glm::vec3(1.0f));
        break;
    default:
        ReadJSONBytes<ko::VectorPath2DData>(bytes);
        break;
    }
    return 0;
}
