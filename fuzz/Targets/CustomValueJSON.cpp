// The custom value types read from their JSON text (what the host's SCAN and a values file hand
// them): the first byte picks the type. A text that is read must write a text that reads back to
// the same text.
#include "../Support/FuzzCheck.h"

#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Parameters/Custom/TextData.h>
#include <PluginBase/Parameters/Custom/VectorPath2DData.h>
#include <PluginBase/Ramp.h>

#include <exception>
#include <string>

namespace {

template <typename T, typename... Arguments>
void ReadAndWriteBack(std::string_view text, Arguments... defaults)
{
    T value(defaults...);
    try {
        value.FromJSON(text);
    } catch (const std::exception&) {
        return;
    }
    const std::string written = value.ToJSON();
    T again(defaults...);
    again.FromJSON(written);
    fuzz::Check(again.ToJSON() == written, "the written text reads back to another value");
    fuzz::Check(again.Equals(value), "the written text reads back to a value that differs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const glm::vec3 white(1.0f);
    const auto [selector, text] = fuzz::Select(data, size);
    switch (selector % 5) {
    case 0:
        ReadAndWriteBack<ko::Ramp>(text, 0, 1.0f, 1.0f);
        break;
    case 1:
        ReadAndWriteBack<ko::Gradient>(text, 3, white, white);
        break;
    case 2:
        ReadAndWriteBack<ko::GradientColorSpace>(text, 0, white, white);
        break;
    case 3:
        ReadAndWriteBack<ko::VectorPath2DData>(text);
        break;
    default:
        ReadAndWriteBack<ko::TextData>(text);
        break;
    }
    return 0;
}
