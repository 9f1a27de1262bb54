#include "Parameters/Custom/AE/PremiereColorsAE.h"

#include <algorithm>

namespace ko::ui {
namespace {

constexpr PF_App_Color Gray(A_u_short level)
{
    return {level, level, level};
}

// The luma limits of the dark and medium bands, on 16-bit channels.
constexpr double kDarkBandLimit = 10151.5;
constexpr double kMediumBandLimit = 38293.0;

constexpr std::array<PF_App_Color, 3> kControlColors{Gray(45232), Gray(45746), Gray(28013)};

// Keys 0 to 80 and 1000 to 1004 in ascending order. Only four rows are ever read; the others repeat
// the control colour of row 2.
constexpr auto kPremiereColors = [] {
    std::array<PremiereColorRow, 86> rows{};
    for (int16_t key = 0; key <= 80; ++key) {
        rows[static_cast<std::size_t>(key)] = {key, kControlColors};
    }
    for (int16_t key = 1000; key <= 1004; ++key) {
        rows[static_cast<std::size_t>(81 + key - 1000)] = {key, kControlColors};
    }
    rows[0].mBands = {Gray(7453), Gray(12850), Gray(63736)};
    rows[5].mBands = {Gray(45232), Gray(45746), Gray(65021)};
    rows[26].mBands = {Gray(27242), Gray(28784), Gray(45489)};
    return rows;
}();

} // namespace

int GetPremiereBand(const PF_App_Color& background)
{
    const double luma = 0.2126 * background.red + 0.7152 * background.green + 0.0722 * background.blue;
    if (luma < kDarkBandLimit) {
        return 0;
    }
    return luma < kMediumBandLimit ? 1 : 2;
}

const PremiereColorRow* FindPremiereColor(int16_t appColorType)
{
    const auto* found = std::lower_bound(
        kPremiereColors.begin(), kPremiereColors.end(), appColorType,
        [](const PremiereColorRow& row, int16_t key) { return row.mAppColorType < key; });
    if (found == kPremiereColors.end() || found->mAppColorType != appColorType) {
        return nullptr;
    }
    return found;
}

} // namespace ko::ui
