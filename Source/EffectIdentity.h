#pragma once

#include <cstdint>

// What Glimmerhold tells its hosts about itself, kept once: the plug-in class, the version hooks and
// the plug-in property list all read it.
namespace glimmerhold {

inline constexpr char kPluginName[] = "Glimmerhold";
inline constexpr char kPluginCategory[] = "Veltrano";
inline constexpr char kPluginMatchName[] = "Veltrano Glimmerhold";

inline constexpr int kMajorVersion = 1;
inline constexpr int kMinorVersion = 0;
inline constexpr int kBugVersion = 0;
inline constexpr bool kBetaVersion = false;

// Sequence data needs flattening, output extent, custom UI, deep colour.
inline constexpr uint32_t kOutFlags = 0x02008050;
// Smart render, float colour, flattened sequence data on request, threaded rendering.
inline constexpr uint32_t kOutFlags2 = 0x08801400;
inline constexpr bool kIsTransition = false;
// The version of the parameter UI, kept in each instance's sequence data.
inline constexpr uint32_t kUIVersion = 34;

} // namespace glimmerhold
