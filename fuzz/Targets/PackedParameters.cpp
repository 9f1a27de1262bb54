// The packing script path: the effect's description and packing script pack whatever values the
// host may report (taken from the input: integers and popup items within their parameter's range,
// any finite number) into the structs the effect's draw reads, and the packed blob unpacks to both
// of them.
#include "../Support/DescriptionManager.h"
#include "../Support/FuzzCheck.h"
#include "../Support/PackHostCall.h"

#include "ParametersDescription.h"

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterPacker.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/PluginState.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace {

using ko::ParameterDescription;

// Reports the input's bytes as the values, in the order they are asked for; zeros once used up.
class BytesGetter : public ko::ParameterCurrentValueGetter {
public:
    BytesGetter(const ko::ParametersManagerBase& manager, std::string_view bytes)
        : ParameterCurrentValueGetter(manager, {})
        , mBytes(bytes)
    {
    }

    int32_t DoGetInt(const ParameterDescription& description) const override
    {
        const auto& settings = description.GetSettings<ko::ParameterIntSliderSettings>();
        return std::clamp(Next<int32_t>(), settings.validMin, settings.validMax);
    }
    double DoGetDouble(const ParameterDescription&) const override { return Finite(Next<double>()); }
    glm::vec2 DoGetVec2(const ParameterDescription&) const override
    {
        return {Finite(Next<float>()), Finite(Next<float>())};
    }
    glm::vec3 DoGetVec3(const ParameterDescription&) const override
    {
        return {Finite(Next<float>()), Finite(Next<float>()), Finite(Next<float>())};
    }
    bool DoGetBool(const ParameterDescription&) const override { return Next<uint8_t>() % 2 == 1; }
    std::filesystem::path DoGetFilePath(const ParameterDescription&, bool) const override { return {}; }
    std::filesystem::path DoGetClipFilePath(const ParameterDescription&) const override { return {}; }
    bool DoHasClip(const ParameterDescription&) const override { return Next<uint8_t>() % 2 == 1; }
    int32_t DoGetPopup(const ParameterDescription& description) const override
    {
        const auto count = description.GetSettings<ko::ParameterPopupSettings>().items.size();
        return static_cast<int32_t>(Next<uint32_t>() % std::max<std::size_t>(count, 1));
    }
    std::string DoGetCustom(const ParameterDescription&) const override { return {}; }

private:
    template <typename T>
    static T Finite(T value)
    {
        return std::isfinite(value) ? value : T(0);
    }

    template <typename T>
    T Next() const
    {
        T value{};
        const std::size_t count = std::min(sizeof(T), mBytes.size());
        std::memcpy(&value, mBytes.data(), count);
        mBytes.remove_prefix(count);
        return value;
    }

    mutable std::string_view mBytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const fuzz::LoadedManager effect(GetParametersDescription(), ko::HostApplication::AfterEffects);
    static fuzz::PackPlugin plugin;
    const fuzz::PackHostCall call(plugin);
    const BytesGetter getter(effect.mManager, fuzz::AsText(data, size));
    ko::PluginState state;
    {
        const auto scope = state.BeginPart(ko::PluginState::Part::PackedParameters);
        effect.mManager.GetPacker().PackFromGetter(state, getter);
    }
    const auto unpacked = state.UnpackParameters();
    fuzz::Check(unpacked.blocks.contains("AllParameters") && unpacked.blocks.contains("CppParameters"),
                "the packed blob lacks one of the effect's structs");
    return 0;
}
