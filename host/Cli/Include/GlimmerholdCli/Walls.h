#pragma once

#include <GlimmerholdCli/ParameterTable.h>

#include <GlimmerholdHost/ParamStore.h>
#include <GlimmerholdHost/Worlds.h>

#include <optional>
#include <string>

namespace host::cli {

// What makes a pixel of the effect's input a wall, which shines with its own colour and blocks the
// light: alpha at or above the alpha threshold and, in Lighting Mode Brightness, luminance at or
// above the lighting threshold. Light travels through every other pixel. Thresholds as the effect
// reads them, from 0 to 1.
struct WallRule {
    float mAlphaThreshold = 0.75f;
    bool mBrightnessMode = false;
    float mLightingThreshold = 0.1f;
};

// The rule of the values the effect's parameters hold now; none when the effect has no Alpha
// Threshold, Lighting Mode and Lighting Threshold.
std::optional<WallRule> ReadWallRule(const ParameterTable& table, ParamStore& store);

// When every pixel of the input is a wall under the rule, so that no light travels and nothing is
// lit: the warning that says so and names the settings that would let light through. None when some
// pixel lets light through.
std::optional<std::string> AllWallsWarning(const Image& input, const WallRule& rule);

} // namespace host::cli
