#pragma once

#include <cstdint>

namespace ko {

// The "control" of a parameter object.
enum class ParameterControlType : int32_t {
    SourceClip = 0,
    Clip = 1,
    GroupBegin = 2,
    GroupEnd = 3,
    Button = 4,
    IntSlider = 5,
    FloatSlider = 6,
    Angle = 7,
    Angle3D = 8,
    Color = 9,
    Point2 = 10,
    Point3 = 11,
    Checkbox = 12,
    FilePath = 13,
    Popup = 14,
    Camera3D = 15,
    OutputDepth = 16,
    Custom = 17,
    ImagePreview = 18,
    VersionInfo = 19,
};

// The kind of value a parameter carries, fixed by its control type.
enum class ParameterValueType : int32_t {
    None = 0,
    Clip = 1,
    Int = 2,
    Double = 3,
    Vec2 = 4,
    Vec3 = 5,
    Bool = 6,
    FilePath = 7,
    Popup = 8,
    Custom = 9,
};

// The "flags" of a parameter object.
enum class ParameterFlag : int32_t {
    Default = 0,
    ReceiveOnChangeEvent = 1,
    ExpandedAtStart = 2,
    DisplayPercent = 3,
    SerializeAbsoluteCoordinate = 4,
    XCoordinate = 5,
    YCoordinate = 6,
    ZCoordinate = 7,
    NotAnimatable = 8,
    Optional = 9,
    // The parameter has no host slot.
    Skip = 10,
};

// The application the plug-in runs in.
enum class HostApplication : int32_t {
    AfterEffects = 0,
    DaVinci = 1,
    Nuke = 2,
    OFXOther = 3,
    FinalCut = 4,
    KO = 5,
    Premiere = 6,
};

// What a parameter stands for in a transition.
enum class TransitionRole : int32_t {
    None = 0,
    TargetClip = 1,
    Completion = 2,
};

} // namespace ko
