/*
 * Gives the tests hand-written expected tables for the effect's parameters and its two packed
 * parameter blocks. EffectParameters lists each parameter by position with its id, display name,
 * control, unique ID, flags, skip rule and its index in each host. EffectPacks gives each packed
 * block's byte size and, for each member, its type, byte offset and the parameter position it is
 * read from. MemberRow.sourcePosition refers to ParameterRow.position, which links the two tables.
 * Both functions build a function-local static once and return it by reference.
 */
#pragma once

// The effect's parameters and packed structs written out by hand, so that the tests compare the
// embedded description and the packing script with what they must hold rather than with themselves.

#include <PluginBase/Parameters/ParameterPacker.h>
#include <PluginBase/Parameters/ParameterTypes.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace glimmerhold::test {

using ko::ParameterControlType;
using ko::ParameterFlag;
using MemberType = ko::ParameterPacker::MemberType;

// Which hosts or builds leave a parameter undefined.
enum class Skip {
    // No skip rule applies, so every host and build defines the parameter.
    None,
    // No host defines it.
    Everywhere,
    // Only the editor that the entry names ("!Nuke") defines it.
    AllButNuke,
    // The release configuration leaves out the whole Debug group.
    InRelease,
};

// Rows run in position order from 0 to 42. A host index counts only the parameters that host
// defines, so it skips every row that host leaves out.
struct ParameterRow {
    int32_t position;
    std::string_view id;
    std::string_view name;
    ParameterControlType control;
    int32_t uniqueID;
    std::vector<ParameterFlag> flags;
    Skip skip;
    // Host indices in a build that defines the Debug group; -1 where the host defines nothing.
    int32_t afterEffectsHostIndex;
    int32_t nukeHostIndex;
};

// Position 3 is a placeholder that keeps the later positions where the packing script and the code
// expect them.
inline constexpr int32_t kPlaceholderPosition = 3;

inline const std::vector<ParameterRow>& EffectParameters()
{
    using enum ParameterControlType;
    constexpr ParameterFlag kPercent = ParameterFlag::DisplayPercent;
    // Built on the first call and kept for the rest of the program, so the returned reference
    // never dangles.
    static const std::vector<ParameterRow> rows{
        {0, "Source", "Source", SourceClip, 1, {}, Skip::None, 0, 0},
        {1, "VersionInfo", "Version Info", VersionInfo, 327, {ParameterFlag::ExpandedAtStart}, Skip::None, 1, 1},
        {2, "Documentation", "Documentation", Button, 328, {}, Skip::None, 2, 2},
        {3, "Reserved", "Reserved", Button, 0, {}, Skip::Everywhere, -1, -1},
        {4, "SourcePremultipliedAlpha", "Source Premultiplied Alpha", Checkbox, 264, {}, Skip::AllButNuke, -1, 3},
        {5, "SourceColorSpace", "Source Color Space", Popup, 265, {}, Skip::AllButNuke, -1, 4},
        {6, "Occlusion", "Occlusion", Clip, 323, {ParameterFlag::Optional}, Skip::None, 3, 5},
        {7, "Intensity", "Intensity", FloatSlider, 313, {kPercent}, Skip::None, 4, 6},
        {8, "EmissionThreshold", "Emission Threshold", FloatSlider, 314, {kPercent}, Skip::None, 5, 7},
        {9, "LightingMode", "Lighting Mode", Popup, 329, {}, Skip::None, 6, 8},
        {10, "LightingThreshold", "Lighting Threshold", FloatSlider, 330, {kPercent}, Skip::None, 7, 9},
        {11, "AlphaThreshold", "Alpha Threshold", FloatSlider, 315, {kPercent}, Skip::None, 8, 10},
        {12, "FixAlphaEdges", "Fix Alpha Edges", Checkbox, 344, {}, Skip::None, 9, 11},
        {13, "DrawSource", "Draw Source", Checkbox, 317, {}, Skip::None, 10, 12},
        {14, "TransparentBackground", "Transparent Background", Checkbox, 322, {}, Skip::None, 11, 13},
        {15, "Sky_Sun", "Sky & Sun", GroupBegin, 332, {}, Skip::None, 12, 14},
        {16, "Sky_Sun_enabled", "Enabled", Checkbox, 333, {}, Skip::None, 13, 15},
        {17, "Sky_Sun_skyColor", "Sky Color", Color, 334, {}, Skip::None, 14, 16},
        {18, "Sky_Sun_skyIntensity", "Sky Intensity", FloatSlider, 335, {kPercent}, Skip::None, 15, 17},
        {19, "Sky_Sun_sunColor", "Sun Color", Color, 336, {}, Skip::None, 16, 18},
        {20, "Sky_Sun_sunIntensity", "Sun Intensity", FloatSlider, 337, {kPercent}, Skip::None, 17, 19},
        {21, "Sky_Sun_sunAngle", "Sun Angle", Angle, 342, {}, Skip::None, 18, 20},
        {22, "Sky_Sun_sunSize", "Sun Size", FloatSlider, 339, {}, Skip::None, 19, 21},
        {23, "Sky_Sun_groupEnd", "Sky & Sun", GroupEnd, 340, {}, Skip::None, 20, 22},
        {24, "RenderSettings", "Render Settings", GroupBegin, 65, {}, Skip::None, 21, 23},
        {25, "RenderSettings_previewLightingArea", "Preview Lighting Area", Checkbox, 331, {}, Skip::None, 22, 24},
        {26, "RenderSettings_probeSpacing", "Probe Spacing", IntSlider, 316, {}, Skip::None, 23, 25},
        {27, "RenderSettings_baseIntervalLength", "Base Interval Length", FloatSlider, 324, {}, Skip::None, 24, 26},
        {28, "RenderSettings_workingResolution", "Working Resolution", Popup, 325, {}, Skip::None, 25, 27},
        {29, "RenderSettings_angularQuality", "Angular Quality", Popup, 326, {}, Skip::None, 26, 28},
        {30, "RenderSettings_anti_Aliasing", "Anti-Aliasing", Checkbox, 66, {}, Skip::None, 27, 29},
        {31, "RenderSettings_hDRLightingCompression", "HDR Lighting Compression", FloatSlider, 343, {kPercent},
         Skip::None, 28, 30},
        {32, "RenderSettings_outputColorSpace", "Output Color Space", Popup, 287, {}, Skip::AllButNuke, -1, 31},
        {33, "RenderSettings_renderInfo", "Render Info", Button, 70, {}, Skip::None, 29, 32},
        {34, "RenderSettings_groupEnd", "Render Settings", GroupEnd, 71, {}, Skip::None, 30, 33},
        {35, "Debug", "Debug", GroupBegin, 72, {}, Skip::InRelease, 31, 34},
        {36, "Debug_render", "Render", Popup, 73, {ParameterFlag::ReceiveOnChangeEvent, ParameterFlag::NotAnimatable},
         Skip::InRelease, 32, 35},
        {37, "Debug_captureGAPICalls", "Capture GAPI Calls", Button, 74, {}, Skip::InRelease, 33, 36},
        {38, "Debug_captureRenderState", "Capture Render State", Button, 75, {}, Skip::InRelease, 34, 37},
        {39, "Debug_saveParameters", "Save Parameters", Button, 319, {}, Skip::InRelease, 35, 38},
        {40, "Debug_loadParameters", "Load Parameters", Button, 320, {}, Skip::InRelease, 36, 39},
        {41, "Debug_resetParameters", "Reset Parameters", Button, 321, {}, Skip::InRelease, 37, 40},
        {42, "Debug_groupEnd", "Debug", GroupEnd, 76, {}, Skip::InRelease, 38, 41},
    };
    return rows;
}

// offset is in bytes from the start of the block. sourcePosition is the ParameterRow position of
// the parameter being packed, so "intensity" reads position 7.
struct MemberRow {
    std::string_view name;
    MemberType type;
    int32_t offset;
    int32_t sourcePosition;
};

// sizeInBytes can be larger than the end of the last member. AllParameters ends at byte 108
// (sunSize at 104 plus 4) but is 256 bytes long, while CppParameters ends exactly at 40 (36 plus
// 4).
struct PackRow {
    std::string_view name;
    int32_t sizeInBytes;
    std::vector<MemberRow> members;
};

inline const std::array<PackRow, 2>& EffectPacks()
{
    using enum MemberType;
    // Bools take 4 bytes each, as at offsets 20, 24 and 28. Each Vec3 starts on a multiple of 16,
    // and the member after it moves up to the next multiple of 16: skyColor fills 48 to 59 and
    // skyIntensity starts at 64. Source positions skip group rows, so sky_Sun_enabled reads 16
    // because 15 is the Sky & Sun GroupBegin. Popups are packed as Int32.
    static const std::array<PackRow, 2> packs{{
        {"AllParameters",
         256,
         {
             {"intensity", Float32, 0, 7},
             {"emissionThreshold", Float32, 4, 8},
             {"lightingMode", Int32, 8, 9},
             {"lightingThreshold", Float32, 12, 10},
             {"alphaThreshold", Float32, 16, 11},
             {"fixAlphaEdges", Bool, 20, 12},
             {"drawSource", Bool, 24, 13},
             {"transparentBackground", Bool, 28, 14},
             {"sky_Sun_enabled", Bool, 32, 16},
             {"sky_Sun_skyColor", Vec3, 48, 17},
             {"sky_Sun_skyIntensity", Float32, 64, 18},
             {"sky_Sun_sunColor", Vec3, 80, 19},
             {"sky_Sun_sunIntensity", Float32, 96, 20},
             {"sky_Sun_sunAngle", Float32, 100, 21},
             {"sky_Sun_sunSize", Float32, 104, 22},
         }},
        {"CppParameters",
         40,
         {
             {"sourcePremultipliedAlpha", Bool, 0, 4},
             {"sourceColorSpace", Int32, 4, 5},
             {"renderSettings_previewLightingArea", Bool, 8, 25},
             {"renderSettings_probeSpacing", Int32, 12, 26},
             {"renderSettings_baseIntervalLength", Float32, 16, 27},
             {"renderSettings_workingResolution", Int32, 20, 28},
             {"renderSettings_angularQuality", Int32, 24, 29},
             {"renderSettings_anti_Aliasing", Bool, 28, 30},
             {"renderSettings_hDRLightingCompression", Float32, 32, 31},
             {"renderSettings_outputColorSpace", Int32, 36, 32},
         }},
    }};
    return packs;
}

} // namespace glimmerhold::test
