/*
 * Decides whether every input pixel counts as a wall, which would leave the picture unlit, and
 * words a warning that suggests changes. ReadWallRule looks up three parameters by the effect's
 * ids and reads their current values into a WallRule. It answers nullopt when any of them is
 * missing or of an unexpected kind. AllWallsWarning scans for the lowest alpha and luminance and
 * compares them with the rule's thresholds.
 */
#include <GlimmerholdCli/Walls.h>

#include <GlimmerholdCli/ParameterValues.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace host::cli {
namespace {

// The effect's ids of the parameters that decide its walls.
constexpr A_long kAlphaThresholdId = 315;
constexpr A_long kLightingModeId = 329;
constexpr A_long kLightingThresholdId = 330;
constexpr std::string_view kBrightnessItem = "Brightness";

// A percentage slider's value as the effect reads it: a fraction.
float Fraction(const PF_ParamDef& value)
{
    // Example: a slider at 75 gives 0.75.
    return static_cast<float>(value.u.fs_d.value * 0.01);
}

// As the effect weighs the colour channels.
float Luminance(const Argb& pixel)
{
    // Index 0 is alpha, and 1 to 3 are red, green and blue, with Rec. 709 weights.
    return 0.2126f * pixel[1] + 0.7152f * pixel[2] + 0.0722f * pixel[3];
}

std::string Percent(float fraction)
{
    // Example: 0.5 prints as "50%".
    return fmt::format("{:g}%", fraction * 100.0f);
}

} // namespace

std::optional<WallRule> ReadWallRule(const ParameterTable& table, ParamStore& store)
{
    const Parameter* alpha = table.FindById(kAlphaThresholdId);
    const Parameter* mode = table.FindById(kLightingModeId);
    const Parameter* lighting = table.FindById(kLightingThresholdId);
    if (!alpha || !mode || !lighting || alpha->mKind != ParameterKind::FloatSlider ||
        mode->mKind != ParameterKind::Popup || lighting->mKind != ParameterKind::FloatSlider) {
        return std::nullopt;
    }
    // The mode is matched by the text of its chosen item, not by its position.
    const bool brightness = FormatValue(*mode, store.Value(mode->mIndex).u) == kBrightnessItem;
    return WallRule{Fraction(store.Value(alpha->mIndex)), brightness, Fraction(store.Value(lighting->mIndex))};
}

std::optional<std::string> AllWallsWarning(const Image& input, const WallRule& rule)
{
    float lowestAlpha = 1.0f;
    float lowestLuminance = 1.0f;
    for (const Argb& pixel : input.mPixels) {
        lowestAlpha = std::min(lowestAlpha, pixel[0]);
        lowestLuminance = std::min(lowestLuminance, Luminance(pixel));
    }
    // No warning for an empty image or when a single pixel lets light through. Example: Alpha
    // Threshold 0.5 with a lowest alpha of 0.4 lets light through, so nothing is returned.
    if (input.mPixels.empty() || lowestAlpha < rule.mAlphaThreshold ||
        (rule.mBrightnessMode && lowestLuminance < rule.mLightingThreshold)) {
        return std::nullopt;
    }
    std::string warning = fmt::format("no pixel of the input lets light through: every alpha is at or above Alpha "
                                      "Threshold ({})",
                                      Percent(rule.mAlphaThreshold));
    if (rule.mBrightnessMode) {
        warning += fmt::format(" and every luminance at or above Lighting Threshold ({})",
                               Percent(rule.mLightingThreshold));
    }
    warning += ", so the picture comes out unlit";

    // A threshold goes up to 100%, and a pixel at it is a wall: raising it helps only below 1.
    std::vector<std::string> ways;
    if (!rule.mBrightnessMode) {
        ways.emplace_back("set \"Lighting Mode=Brightness\" to let light through the pixels darker than Lighting "
                          "Threshold");
    } else if (lowestLuminance < 1.0f) {
        ways.push_back(
            fmt::format("raise Lighting Threshold above the darkest pixel's luminance, {}", Percent(lowestLuminance)));
    }
    if (lowestAlpha < 1.0f) {
        ways.push_back(fmt::format("raise Alpha Threshold above the lowest alpha, {}", Percent(lowestAlpha)));
    }
    if (!ways.empty()) {
        // The first suggestion starts a sentence after ". ", so its first letter is capitalised.
        ways.front().front() = static_cast<char>(std::toupper(static_cast<unsigned char>(ways.front().front())));
        warning += fmt::format(". {}", fmt::join(ways, ", or "));
    }
    return warning;
}

} // namespace host::cli
