#pragma once

#include <cstdint>
#include <vector>

namespace ko {

namespace ui {
class Graphics;
}

class ParameterCurrentValueGetter;
class ParameterValueSetter;

// Where a control is drawn or receives an event.
enum class InteractAreaKind : int32_t {
    ControlArea = 0,  // the parameter's control area in the effect panel
    TitleArea = 1,    // the parameter's title in the effect panel
    Composition = 2,  // the composition or layer window
};

// Modifier keys of a pointer event (InteractEventInfo::mModifiers).
enum InteractModifier : int32_t {
    kInteractModifierShift = 1,
    kInteractModifierCtrl = 2, // command on macOS
    kInteractModifierAlt = 4,  // option on macOS
};

// What a control is drawn with.
struct InteractDrawInfo {
    int32_t mAreaKind = 0; // an InteractAreaKind
    // Layer units to window pixels; 1 in the effect panel.
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    // The area's rectangle in window pixels.
    float mLeft = 0.0f;
    float mTop = 0.0f;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    // 1 when window y grows upward.
    int32_t mYUp = 0;
};

// What a pointer event carries: the draw record, then the pointer in window pixels and the keys.
struct InteractEventInfo : InteractDrawInfo {
    float mMouseX = 0.0f;
    float mMouseY = 0.0f;
    int32_t mModifiers = 0; // InteractModifier bits
};

// What an operation answers. Every operation clears it first.
struct InteractResult {
    bool mHandled = false;
    // The control's look changed and it wants to be drawn again.
    bool mRedraw = false;
    // Click only: the control wants the drags of this press.
    bool mCapture = false;
    // Click only: the changed handler of mParameterIndex must run.
    bool mParameterChanged = false;
    int32_t mParameterIndex = -1;

    void Clear() { *this = InteractResult{}; }
};

// An on-screen control bound to one parameter position. It reads values fresh through the getter
// in each operation and writes them through the setter; only drag, hover or tool state survives
// between events.
class InteractBase {
public:
    virtual ~InteractBase() = default;

    // Forgets a drag or hover in progress.
    virtual void ResetState() = 0;
    virtual bool IsEnabled(int32_t areaKind, const ParameterCurrentValueGetter& getter) const = 0;
    virtual void Draw(InteractResult& result, const ParameterCurrentValueGetter& getter, const InteractDrawInfo& info,
                      ui::Graphics& graphics) = 0;
    // A button press; clickCount is 2 for the second press of a double click.
    virtual void OnClick(InteractResult& result, const ParameterCurrentValueGetter& getter,
                         const ParameterValueSetter& setter, const InteractEventInfo& info, int32_t clickCount) = 0;
    // Pointer movement without a button.
    virtual void OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter& getter,
                             const ParameterValueSetter& setter, const InteractEventInfo& info) = 0;
    virtual void OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter& getter,
                             const ParameterValueSetter& setter, const InteractEventInfo& info) = 0;
    // Pointer movement with the button held after a click that captured.
    virtual void OnDrag(InteractResult& result, const ParameterCurrentValueGetter& getter,
                        const ParameterValueSetter& setter, const InteractEventInfo& info) = 0;
    // The positions of the parameters the control depends on.
    virtual std::vector<int32_t> GetParameterIndices() const = 0;
};

// The point lies in the record's rectangle, edges included.
bool IsInsideRect(const InteractDrawInfo& info, float x, float y);

// The rule of the controls a Checkbox switches: in the effect panel, the value of the Checkbox at
// showControlIndex when there is one with a host slot; everywhere else on.
bool IsShownByCheckbox(int32_t showControlIndex, int32_t areaKind, const ParameterCurrentValueGetter& getter);

} // namespace ko
