#pragma once

#include <PluginBase/Misc/AE/FileDialogAE.h>
#include <PluginBase/Parameters/ParameterDescription.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

namespace ko {

// Per-control settings of a parameter; the class depends on the control type.
class ParameterSettings {
public:
    virtual ~ParameterSettings() = default;
};

class ParameterIntSliderSettings : public ParameterSettings {
public:
    int32_t validMin = std::numeric_limits<int32_t>::min();
    int32_t validMax = std::numeric_limits<int32_t>::max();
    int32_t displayMin = 0;
    int32_t displayMax = 0;
};

// With DisplayPercent every number here is a percentage.
class ParameterFloatSliderSettings : public ParameterSettings {
public:
    double validMin = std::numeric_limits<double>::lowest();
    double validMax = std::numeric_limits<double>::max();
    double displayMin = 0.0;
    double displayMax = 0.0;
    // Decimal places the host shows.
    int32_t precision = 1;
};

// In degrees.
class ParameterAngleSettings : public ParameterSettings {
public:
    double validMin = std::numeric_limits<double>::lowest();
    double validMax = std::numeric_limits<double>::max();
};

class ParameterAngle3DSettings : public ParameterSettings {
public:
    // One host control taking three slots.
    static constexpr int32_t kSingleControl = 0;
    // Three Angle controls, x, y and z.
    static constexpr int32_t kThreeAngles = 1;

    int32_t config = kThreeAngles;
    ParameterDescription x;
    ParameterDescription y;
    ParameterDescription z;
};

class ParameterButtonCheckboxSettings : public ParameterSettings {
public:
    std::string label;
};

class ParameterPopupSettings : public ParameterSettings {
public:
    // In menu order.
    std::vector<std::string> items;
};

class ParameterPoint3Settings : public ParameterSettings {
public:
    // One 3D point control.
    static constexpr int32_t kPoint3D = 0;
    // A 2D point control and a slider for z.
    static constexpr int32_t kPoint2DFloatZ = 1;
    // Three sliders.
    static constexpr int32_t kFloatXYZ = 2;

    int32_t config = kPoint3D;
    ParameterDescription xy;
    ParameterDescription x;
    ParameterDescription y;
    ParameterDescription z;
};

class ParameterFilePathSettings : public ParameterSettings {
public:
    // One host slot; the open and reset buttons are skipped.
    static constexpr int32_t kSingleSlot = 0;
    // Two host slots, with the open and reset buttons active.
    static constexpr int32_t kWithButtons = 1;

    int32_t config = kSingleSlot;
    // Positions of the two Button parameters.
    int32_t openButtonIndex = -1;
    int32_t resetButtonIndex = -1;
    // Title of the file dialog.
    std::string caption;
    std::vector<FileDialogFilter> filters;
};

class ParameterImagePreviewSettings : public ParameterSettings {
public:
    // Positions of the parameters the preview depends on.
    std::vector<int32_t> masterControlIndexes;
};

class ParameterCustomSettings : public ParameterSettings {
public:
    // The registered custom type's name.
    std::string valueType;
    // Makes the host handle of a new default value (on the effect hosts a PF_Handle whose block
    // starts with the CustomBase object); empty when the type has no host handler.
    std::function<void**()> makeDefaultHandle;
    // The type's host handler, which the host hands back with every request about the value.
    void* hostHandler = nullptr;
};

class GradientColorSpaceSettings : public ParameterCustomSettings {
public:
    // Positions of the popups that choose the colour space and the hue interpolation.
    int32_t colorSpaceIndex = -1;
    int32_t hueInterpolationIndex = -1;
};

template <typename Settings> const Settings& ParameterDescription::GetSettings() const
{
    if (!settings) {
        throw std::bad_cast();
    }
    return dynamic_cast<const Settings&>(*settings);
}

template <typename Settings> Settings& ParameterDescription::GetSettings()
{
    if (!settings) {
        throw std::bad_cast();
    }
    return dynamic_cast<Settings&>(*settings);
}

} // namespace ko
