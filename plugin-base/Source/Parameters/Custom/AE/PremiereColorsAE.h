#pragma once

#include <Host/HostTypes.h>

#include <array>
#include <cstdint>

namespace ko::ui {

// Premiere Pro's colours of its user interface for one application colour number: one RGB triple
// for each of its dark, medium and light panel backgrounds.
struct PremiereColorRow {
    int16_t mAppColorType;
    std::array<PF_App_Color, 3> mBands;
};

// The band of a panel background: 0 dark, 1 medium, 2 light, by its Rec. 709 luma.
int GetPremiereBand(const PF_App_Color& background);

// The row of an application colour number; null for a number Premiere Pro does not know.
const PremiereColorRow* FindPremiereColor(int16_t appColorType);

} // namespace ko::ui
