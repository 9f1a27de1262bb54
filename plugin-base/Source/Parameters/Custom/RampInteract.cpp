/*
 * Draws and edits a ramp parameter inside a control area: a dimmed background, the ramp's curve, a
 * square for every key and a frame around the plot. Every handler reads the ramp again through
 * GetRamp and, after a change, writes the whole ramp back with SetCustomValue. OnClick hit-tests
 * the keys to add or remove one on a double-click, to cycle the interpolation on a Ctrl-click, or
 * to start a drag. For a drag it records the grabbed key's index and the pointer's offset, which
 * OnDrag then uses to move that key. OnMouseMove and OnMouseExit only track the hovered key, which
 * Draw outlines with a thicker pen.
 */
#include <PluginBase/Parameters/Custom/RampInteract.h>

#include <PluginBase/Parameters/Custom/Graphics.h>
#include <PluginBase/Ramp.h>

#include <cmath>
#include <iterator>

namespace ko {
namespace {

// These are standard colour indices for GetStandardColor; kBackgroundAlpha replaces the alpha of
// the background colour.
constexpr int32_t kBackgroundColor = 0;
constexpr float kBackgroundAlpha = 0.7f;
constexpr int32_t kFrameColor = 1;
constexpr int32_t kKeyColor = 2;
constexpr int32_t kCurveColor = 5;
constexpr float kCurvePen = 2.0f;
constexpr float kKeyPen = 1.0f;
constexpr float kHoveredKeyPen = 2.0f;
constexpr float kKeySquare = 10.0f;
// Around the plot: a margin and the frame's pixel.
constexpr float kInset = 5.0f + 1.0f;
// How near a key's square centre a click must be, in pixels on each axis (strictly less).
constexpr float kHitDistance = 8.0f;
// Pixels of curve per point of a curved segment.
constexpr float kPixelsPerPoint = 3.0f;
// Ends of the curve nearer than this to 0 or 1 need no point there.
constexpr float kEndGap = 0.001f;
// The step by which a dropped key makes way for another key at its position.
constexpr float kPositionStep = 0.001f;

// Draw, OnClick, OnMouseMove, OnMouseExit and OnDrag all check this first, and leave events from
// any other area kind unhandled.
bool InControlArea(const InteractDrawInfo& info)
{
    return info.mAreaKind == static_cast<int32_t>(InteractAreaKind::ControlArea);
}

// The plot inside the control area; values grow upward on screen.
struct Plot {
    // mX and mY are the plot's top-left corner in window pixels.
    float mX;
    float mY;
    float mWidth;
    float mHeight;
    // This is true when the record's mYUp is 1. Through Down it decides whether a value of 1 lands
    // at mY + mHeight or at mY.
    bool mYUp;

    // A finite size of at least one pixel each way gives the hit tests and OnDrag a divisor of at
    // least 1 when they divide by mWidth and mHeight.
    bool IsUsable() const
    {
        return std::isfinite(mWidth) && std::isfinite(mHeight) && mWidth >= 1.0f && mHeight >= 1.0f;
    }
    // The value's distance from the plot's top, as a fraction of its height.
    float Down(float value) const { return mYUp ? value : 1.0f - value; }
    // Down is its own inverse, so HitTestKey can compare a raw fraction with Down(value), and
    // OnClick can turn a raw fraction back into a value. Example: with mX 6, mWidth 188 and
    // position 0.5, x is 100; with mYUp false, mY 6, mHeight 100 and value 0.75, y is 31.
    ui::Point PointOf(float position, float value) const
    {
        return {position * mWidth + mX, Down(value) * mHeight + mY};
    }
};

// kInset comes off every side, so a 200-pixel-wide area gives a plot 188 wide starting 6 pixels
// in. Small areas can give sizes below 1, which IsUsable then rejects.
Plot MakePlot(const InteractDrawInfo& info)
{
    return {info.mLeft + kInset, info.mTop + kInset, info.mWidth - 2.0f * kInset, info.mHeight - 2.0f * kInset,
            info.mYUp == 1};
}

// The key under the pointer, the first in position order within reach on both axes; without one,
// the pointer's position and its raw fraction down the plot.
struct KeyHit {
    // An mIndex of -1 means no key was hit. mPosition and mValue then hold the pointer's fractions
    // a and b, not a key's.
    int32_t mIndex = -1;
    float mPosition = 0.0f;
    float mValue = 0.0f;
};

KeyHit HitTestKey(const Ramp& ramp, const Plot& plot, float mouseX, float mouseY)
{
    // a and b are the pointer's fractions across and down the plot. The reach of kHitDistance
    // pixels is turned into the same fractions; for example 8 / 188 is about 0.043 of a 188-pixel
    // width.
    const float a = (mouseX - plot.mX) / plot.mWidth;
    const float b = (mouseY - plot.mY) / plot.mHeight;
    int32_t index = 0;
    for (const auto& [position, value] : ramp.keys) {
        if (std::abs(position - a) < kHitDistance / plot.mWidth &&
            std::abs(plot.Down(value) - b) < kHitDistance / plot.mHeight) {
            // The index counts keys in the map's iteration order, the same count Draw compares
            // with mHoveredKey.
            return {index, position, value};
        }
        ++index;
    }
    return {-1, a, b};
}

// This counts the keys before the one at exactly this position; a position not in the map gives
// the key count. OnDrag calls it right after inserting at that position.
int32_t IndexOf(const Ramp& ramp, float position)
{
    return static_cast<int32_t>(std::distance(ramp.keys.begin(), ramp.keys.find(position)));
}

// Into [0, 1]; what is not a number counts as 0.
float Unit(float value)
{
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

// Type 0 offers Cosine, Smooth, Linear, Step in turn; type 1 Linear and Step.
int32_t NextInterpolation(int32_t type, int32_t interpolation)
{
    constexpr int32_t kKinds = 4;
    constexpr int32_t kNext[2][kKinds] = {
        {Ramp::Smooth, Ramp::Step, Ramp::Cosine, Ramp::Linear},
        {Ramp::Linear, Ramp::Step, Ramp::Linear, Ramp::Linear},
    };
    // The row follows the type and the column follows the current interpolation number. A type or
    // interpolation outside the table comes back unchanged, so a Ctrl-click then stores the ramp
    // as it was.
    if (type < 0 || type > 1 || interpolation < 0 || interpolation >= kKinds) {
        return interpolation;
    }
    return kNext[type][interpolation];
}

// A curved segment's points, one per few pixels of its extent; positions and values outside [0, 1]
// count as clamped, so that a stray key cannot ask for a huge number of points.
void AddCurvedSegment(std::vector<ui::Point>& points, const Ramp& ramp, const Plot& plot, float from, float fromValue,
                      float to, float toValue)
{
    // The extent adds the vertical and horizontal pixel spans. Example: values 0.2 to 0.8 on a
    // 100-pixel height, with positions 0.1 to 0.4 on a 200-pixel width, give 60 + 60 = 120 and so
    // 40 points.
    const float extent = std::abs(Unit(toValue) - Unit(fromValue)) * plot.mHeight + plot.mWidth * (Unit(to) - Unit(from));
    const int32_t count = std::max(1, static_cast<int32_t>(extent / kPixelsPerPoint));
    // Points run from `from` up to, but not including, `to`. The next segment's first point, or
    // the last key's own point in CurvePoints, supplies the end.
    for (int32_t i = 0; i < count; ++i) {
        const float x = static_cast<float>(i) * (to - from) / static_cast<float>(count) + from;
        points.push_back(plot.PointOf(x, ramp.Evaluate(x)));
    }
}

std::vector<ui::Point> CurvePoints(const Ramp& ramp, const Plot& plot)
{
    std::vector<ui::Point> points;
    const auto evaluated = [&](float x) { return plot.PointOf(x, ramp.Evaluate(x)); };
    if (ramp.keys.empty()) {
        // With no keys, the curve is a single line between the values Evaluate gives at 0 and at
        // 1.
        return {evaluated(0.0f), evaluated(1.0f)};
    }
    // The left end is added only when the first key lies past kEndGap, so the line reaches the
    // plot's left edge without a near-duplicate point.
    if (ramp.keys.begin()->first > kEndGap) {
        points.push_back(evaluated(0.0f));
    }
    for (auto key = ramp.keys.begin(); key != ramp.keys.end(); ++key) {
        const auto next = std::next(key);
        // Cosine and Smooth sample the curve between keys. Linear adds one evaluated point per key
        // and lets the strip's straight pieces join them. Step adds a horizontal run to the next
        // key's position at this key's value. Any other interpolation adds no key points, which
        // leaves only the end points.
        switch (ramp.interpolation) {
        case Ramp::Cosine:
        case Ramp::Smooth:
            if (next != ramp.keys.end()) {
                AddCurvedSegment(points, ramp, plot, key->first, key->second, next->first, next->second);
            } else {
                // The last key's own point ends the sampled curve, because AddCurvedSegment stops
                // short of `to`.
                points.push_back(plot.PointOf(key->first, key->second));
            }
            break;
        case Ramp::Linear:
            points.push_back(evaluated(key->first));
            break;
        case Ramp::Step:
            points.push_back(plot.PointOf(key->first, key->second));
            if (next != ramp.keys.end()) {
                // The vertical jump comes from the next key's first point, which is added on the
                // following pass.
                points.push_back(plot.PointOf(next->first, key->second));
            }
            break;
        default:
            break;
        }
    }
    // Keys are not empty here, so std::prev(end) is a valid key.
    if (std::prev(ramp.keys.end())->first < 1.0f - kEndGap) {
        points.push_back(evaluated(1.0f));
    }
    return points;
}

} // namespace

RampInteract::RampInteract(int32_t parameterIndex, int32_t showControlIndex)
    : mParameterIndex(parameterIndex)
    , mShowControlIndex(showControlIndex)
{
}

void RampInteract::ResetState()
{
    // Only the drag is cleared; mHoveredKey keeps its index until the next move or exit.
    mDraggedKey = -1;
}

bool RampInteract::IsEnabled(int32_t areaKind, const ParameterCurrentValueGetter& getter) const
{
    // Visibility follows the control at mShowControlIndex, through IsShownByCheckbox.
    return IsShownByCheckbox(mShowControlIndex, areaKind, getter);
}

void RampInteract::Draw(InteractResult& result, const ParameterCurrentValueGetter& getter,
                        const InteractDrawInfo& info, ui::Graphics& graphics)
{
    result.Clear();
    if (!InControlArea(info)) {
        return;
    }
    // This is set before the size check, so a control area too small to draw still counts as
    // handled.
    result.mHandled = true;
    if (!std::isfinite(info.mWidth) || !std::isfinite(info.mHeight) || info.mWidth <= 0.0f || info.mHeight <= 0.0f) {
        return;
    }
    ui::Color background = graphics.GetStandardColor(kBackgroundColor);
    background.a = kBackgroundAlpha;
    // The background fills the whole area, margin included, before the plot size is checked.
    graphics.FillRect({info.mLeft, info.mTop, info.mWidth, info.mHeight}, *graphics.MakeBrush(background));
    const Plot plot = MakePlot(info);
    if (!plot.IsUsable()) {
        return;
    }
    const auto ramp = GetRamp(getter, mParameterIndex);
    // The drawing order is the curve first, then the key squares over it, then the frame.
    graphics.DrawLineStrip(CurvePoints(*ramp, plot), *graphics.MakePen(graphics.GetStandardColor(kCurveColor), kCurvePen));
    const ui::Color keyColor = graphics.GetStandardColor(kKeyColor);
    const OwningPtr<ui::Pen> keyPen = graphics.MakePen(keyColor, kKeyPen);
    const OwningPtr<ui::Pen> hoveredPen = graphics.MakePen(keyColor, kHoveredKeyPen);
    int32_t index = 0;
    for (const auto& [position, value] : ramp->keys) {
        const ui::Point centre = plot.PointOf(position, value);
        const float half = kKeySquare / 2.0f;
        graphics.DrawRect({centre.x - half, centre.y - half, kKeySquare, kKeySquare},
                          index == mHoveredKey ? *hoveredPen : *keyPen);
        ++index;
    }
    // The frame sits in the pixel just outside the plot, inside the kInset margin.
    graphics.DrawRect({plot.mX - 1.0f, plot.mY - 1.0f, plot.mWidth + 2.0f, plot.mHeight + 2.0f},
                      *graphics.MakePen(graphics.GetStandardColor(kFrameColor), 1.0f));
}

void RampInteract::OnClick(InteractResult& result, const ParameterCurrentValueGetter& getter,
                           const ParameterValueSetter& setter, const InteractEventInfo& info, int32_t clickCount)
{
    result.Clear();
    const Plot plot = MakePlot(info);
    // A click outside the control area, on a plot too small to use, or outside the area's
    // rectangle returns unhandled.
    if (!InControlArea(info) || !plot.IsUsable() || !IsInsideRect(info, info.mMouseX, info.mMouseY)) {
        return;
    }
    result.mHandled = true;
    // This is cleared first, so that a Ctrl-click or a click on empty space cannot drag a key left
    // over from an earlier click.
    mDraggedKey = -1;
    const auto ramp = GetRamp(getter, mParameterIndex);
    // A Ctrl-click changes only the interpolation and does no key hit test.
    if (info.mModifiers & kInteractModifierCtrl) {
        ramp->interpolation = NextInterpolation(ramp->type, ramp->interpolation);
        SetCustomValue(setter, mParameterIndex, *ramp);
        result.mRedraw = true;
        return;
    }
    const KeyHit hit = HitTestKey(*ramp, plot, info.mMouseX, info.mMouseY);
    mDraggedKey = hit.mIndex;
    mHoveredKey = hit.mIndex;
    // A double-click on empty space adds a key at the pointer, and Down turns the raw fraction
    // into a value: with mYUp false, a pointer 25% down the plot gives 0.75. A double-click on a
    // key erases it.
    if (clickCount == 2) {
        if (hit.mIndex == -1) {
            ramp->keys[hit.mPosition] = plot.Down(hit.mValue);
        } else {
            ramp->keys.erase(hit.mPosition);
        }
        // Indices shift after an insert or an erase, so the hover index is found again on the
        // changed ramp.
        mHoveredKey = HitTestKey(*ramp, plot, info.mMouseX, info.mMouseY).mIndex;
        SetCustomValue(setter, mParameterIndex, *ramp);
        result.mRedraw = true;
        return;
    }
    if (hit.mIndex != -1) {
        result.mCapture = true;
        // The offsets run from the pointer to the key's centre, so OnDrag keeps that gap instead
        // of snapping the centre to the pointer. A key centred at x 100 grabbed at x 97 gives an
        // mGrabOffsetX of 3.
        mGrabOffsetX = hit.mPosition * plot.mWidth + plot.mX - info.mMouseX;
        mGrabOffsetY = plot.Down(hit.mValue) * plot.mHeight + plot.mY - info.mMouseY;
    }
}

void RampInteract::OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter& getter,
                               const ParameterValueSetter& /*setter*/, const InteractEventInfo& info)
{
    result.Clear();
    if (!InControlArea(info)) {
        return;
    }
    const Plot plot = MakePlot(info);
    // Outside the plot or the area's rectangle, the hover is dropped and the event is left
    // unhandled. A redraw is asked for only when the hovered key changes.
    if (plot.IsUsable() && IsInsideRect(info, info.mMouseX, info.mMouseY)) {
        const int32_t hit = HitTestKey(*GetRamp(getter, mParameterIndex), plot, info.mMouseX, info.mMouseY).mIndex;
        result.mRedraw = hit != mHoveredKey;
        mHoveredKey = hit;
        result.mHandled = true;
        return;
    }
    result.mRedraw = mHoveredKey != -1;
    mHoveredKey = -1;
}

void RampInteract::OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                               const ParameterValueSetter& /*setter*/, const InteractEventInfo& info)
{
    result.Clear();
    if (!InControlArea(info)) {
        return;
    }
    result.mHandled = true;
    // A redraw is asked for only if a key was highlighted.
    result.mRedraw = mHoveredKey != -1;
    mHoveredKey = -1;
}

void RampInteract::OnDrag(InteractResult& result, const ParameterCurrentValueGetter& getter,
                          const ParameterValueSetter& setter, const InteractEventInfo& info)
{
    result.Clear();
    if (!InControlArea(info)) {
        return;
    }
    result.mHandled = true;
    const Plot plot = MakePlot(info);
    // The drag counts as handled even when no key is being dragged.
    if (!plot.IsUsable() || mDraggedKey == -1) {
        return;
    }
    const auto ramp = GetRamp(getter, mParameterIndex);
    // This is the pointer plus the grab offset, as fractions of the plot. The upper bound of 1
    // applies here; the lower bound of 0 comes below, for x after the erase and for y inside the
    // Down call.
    float x = std::min((info.mMouseX + mGrabOffsetX - plot.mX) / plot.mWidth, 1.0f);
    const float y = std::min((info.mMouseY + mGrabOffsetY - plot.mY) / plot.mHeight, 1.0f);
    // The ramp is read afresh on every drag, so a stored index past its end is ignored.
    if (mDraggedKey < 0 || static_cast<std::size_t>(mDraggedKey) >= ramp->keys.size()) {
        return;
    }
    // Keys are stored by position, so moving a key means erasing it and inserting it again at the
    // new position.
    ramp->keys.erase(std::next(ramp->keys.begin(), mDraggedKey));
    x = std::max(x, 0.0f);
    // A position that is already taken is stepped towards the middle by kPositionStep until it is
    // free. Dropping at 0 onto an existing key at 0 lands at 0.001.
    const float step = x < 0.5f ? kPositionStep : -kPositionStep;
    while (ramp->keys.contains(x)) {
        x += step;
    }
    ramp->keys[x] = plot.Down(std::max(y, 0.0f));
    // Dragging past a neighbour changes the key's place in the order, so the index is taken again
    // from the new position.
    mDraggedKey = IndexOf(*ramp, x);
    mHoveredKey = mDraggedKey;
    SetCustomValue(setter, mParameterIndex, *ramp);
    result.mRedraw = true;
}

std::vector<int32_t> RampInteract::GetParameterIndices() const
{
    // Only mParameterIndex is listed; mShowControlIndex is not.
    return {mParameterIndex};
}

} // namespace ko
