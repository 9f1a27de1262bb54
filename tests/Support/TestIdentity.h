#pragma once

#include <cstdint>

// The identity the framework's tests run as, kept once for the hooks and the test module's property
// list.
namespace ko::test::identity {

inline constexpr char kPluginName[] = "KoTestPlugin";
inline constexpr char kPluginCategory[] = "KoTests";
inline constexpr char kPluginMatchName[] = "KoTests KoTestPlugin";
inline constexpr int kMajorVersion = 2;
inline constexpr int kMinorVersion = 3;
inline constexpr int kBugVersion = 4;
inline constexpr bool kBetaVersion = true;

} // namespace ko::test::identity
