/*
 * Draws a gradient as a colour bar with a row of key markers and turns clicks and drags on it into
 * edits of the gradient parameter. GradientInteract and GradientColorSpaceInteract hold parameter
 * positions and one GradientKeyDrag each. For every event they build a short-lived
 * GradientBarEditor over a traits struct that says how their value type is read, baked, sampled
 * and cycled through key types. Each edit reads the current value, changes it and writes it back
 * with SetCustomValue. The drag state carries the grabbed key's index, offset, type and colour
 * from a click to the drags that follow it, and ResetState clears it.
 */
#include <PluginBase/Parameters/Custom/GradientInteract.h>

#include <PluginBase/HostCall.h>
#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Parameters/Custom/GradientHandlers.h>
#include <PluginBase/Parameters/Custom/Graphics.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/PluginBase.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace ko {
namespace {

// Index of a standard graphics colour, drawn at kBackgroundAlpha behind the whole control.
constexpr int32_t kBackgroundColor = 0;
constexpr float kBackgroundAlpha = 0.7f;
constexpr int32_t kMarkerPenColor = 2;
constexpr float kMarkerPen = 1.0f;
constexpr float kSelectedMarkerPen = 2.0f;
// Around the bar: a margin left and right, the marker row and a margin below.
constexpr float kMargin = 5.0f;
constexpr float kBorder = 1.0f;
constexpr float kMarkerHalfWidth = 5.0f;
// Marker height; together with kMarkerGap, this is how much of the control's height the bar gives
// up to the marker row.
constexpr float kMarkerHeight = 15.0f;
constexpr float kMarkerGap = 2.0f;
// How near a key's marker a click must be, in pixels (strictly less).
constexpr float kHitDistance = 8.0f;
// The step by which a dropped key makes way for another key at its position.
constexpr float kPositionStep = 0.001f;
constexpr const char* kPickerTitle = "Gradient Color";

bool InControlArea(const InteractDrawInfo& info)
{
    return info.mAreaKind == static_cast<int32_t>(InteractAreaKind::ControlArea);
}

// The colour bar over the control area, with the marker row under it on screen.
struct Bar {
    // Left edge and top of the bar in control coordinates, followed by its size in pixels.
    float mX;
    float mY;
    float mWidth;
    float mHeight;

    bool IsUsable() const
    {
        // Rejects NaN or infinite sizes and bars too small to sample. For example, a control 13
        // pixels wide leaves 13 - 12 = 1 column and is rejected, and a control needs a height of
        // at least 18 to give a bar 1 pixel high.
        return std::isfinite(mWidth) && std::isfinite(mHeight) && mWidth >= 2.0f && mHeight >= 1.0f;
    }
    // One colour per whole column.
    int32_t Columns() const { return static_cast<int32_t>(mWidth); }
};

Bar MakeBar(const InteractDrawInfo& info)
{
    // The bar loses the marker row and gap from its height. With mYUp set to 1, the row takes the
    // low-y end of the rectangle and the bar starts above it in y; otherwise the bar starts at
    // mTop and the row takes the high-y end.
    const float inset = kMarkerHeight + kMarkerGap;
    return {info.mLeft + kMargin + kBorder, info.mYUp == 1 ? info.mTop + inset : info.mTop,
            info.mWidth - 2.0f * (kMargin + kBorder), info.mHeight - inset};
}

float MarkerTop(const InteractDrawInfo& info)
{
    // The 0.5 offsets place the outline on pixel centres.
    return info.mYUp == 1 ? info.mTop + kMarkerGap + 0.5f
                          : info.mTop + info.mHeight - kMarkerHeight - kMarkerGap + 0.5f;
}

float MarkerCentre(const Bar& bar, float position)
{
    // Rounds to a whole column so a marker lines up with a sampled column. For example, 100
    // columns and position 0.257 give column 26, with the centre at mX + 26.5.
    return std::round(static_cast<float>(bar.Columns()) * position) + bar.mX + 0.5f;
}

// A marker half's outline from the top down, in half widths and heights, without the bottom of the
// centre line; the right half runs down it, the left half up it, mirrored.
struct MarkerSide {
    std::vector<glm::vec2> mPoints;
    // Whether the right half ends by returning to the centre line at the bottom.
    bool mEndsAtCentre;
};

// By key type: 0 a triangle, 1 a rounded side, 2 a box, 3 a narrow triangle.
const std::array<MarkerSide, 4> kMarkerSides{{
    {{{1.0f, 0.5f}}, true},
    {{{0.5f, 0.0f}, {1.0f, 0.25f}, {1.0f, 0.75f}, {0.5f, 1.0f}}, false},
    {{{1.0f, 0.0f}, {1.0f, 1.0f}}, true},
    {{{0.25f, 0.0f}, {1.0f, 0.5f}, {0.25f, 1.0f}}, true},
}};

// Adds one half of a marker centred at x with its top at v; types from typeCount on add nothing.
void AddGradientMarkerSide(ui::Polygon& polygon, int32_t type, float x, float v, bool right, int32_t typeCount)
{
    // GradientColorSpaceTraits passes 3 and GradientTraits passes 4, so types at or past the
    // count, and negative types, draw no half.
    if (type < 0 || type >= typeCount) {
        return;
    }
    const MarkerSide& side = kMarkerSides[static_cast<std::size_t>(type)];
    // The right half goes from top to bottom; the left half then walks the same points in reverse
    // with x mirrored. Together they continue one outline from the top-centre point that the
    // caller adds first.
    if (right) {
        for (const glm::vec2& point : side.mPoints) {
            polygon.AddPoint({x + point.x * kMarkerHalfWidth, v + point.y * kMarkerHeight});
        }
        if (side.mEndsAtCentre) {
            polygon.AddPoint({x, v + kMarkerHeight});
        }
        return;
    }
    for (auto point = side.mPoints.rbegin(); point != side.mPoints.rend(); ++point) {
        polygon.AddPoint({x - point->x * kMarkerHalfWidth, v + point->y * kMarkerHeight});
    }
}

// The key under the pointer, the first in position order within reach, and the position there.
struct KeyHit {
    int32_t mIndex = -1;
    float mT = 0.0f;
};

KeyHit HitTestKey(const GradientKeys& keys, const Bar& bar, float mouseX)
{
    // The pointer's position as a fraction of the bar. It is not clamped, so clicks in the margins
    // give values below 0 or above 1.
    KeyHit hit{-1, (mouseX - bar.mX) / bar.mWidth};
    int32_t index = 0;
    for (const auto& [position, key] : keys) {
        // Reach is kHitDistance converted into a fraction of the bar, e.g. 8 / 200 = 0.04 on a
        // 200-pixel bar. The first key in order within reach wins, and its exact position replaces
        // the pointer's.
        if (std::abs(position - hit.mT) < kHitDistance / bar.mWidth) {
            return {index, position};
        }
        ++index;
    }
    return hit;
}

int32_t IndexOf(const GradientKeys& keys, GradientKeys::const_iterator key)
{
    return static_cast<int32_t>(std::distance(keys.begin(), key));
}

GradientKeys::iterator FindKey(GradientKeys& keys, int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= keys.size()) {
        return keys.end();
    }
    return std::next(keys.begin(), index);
}

std::string SelectionText(int32_t index)
{
    // The selection is stored as JSON text, e.g. 3 becomes "3" and -1 becomes "-1".
    return nlohmann::json(index).dump();
}

bool IsBelowControl(const InteractEventInfo& info)
{
    // Below on screen means past the bottom edge in y when mYUp is 0, or before the top in y when
    // mYUp is 1; any other mYUp value never counts as below.
    switch (info.mYUp) {
    case 0:
        return info.mMouseY > info.mTop + info.mHeight;
    case 1:
        return info.mMouseY < info.mTop;
    default:
        return false;
    }
}

// What the two value types do differently; the controls' gestures are the same.
struct GradientTraits {
    using Value = Gradient;
    static constexpr int32_t kMarkerTypes = 4;

    static OwningPtr<Gradient> Read(const ParameterCurrentValueGetter& getter, int32_t index)
    {
        return GetGradient(getter, index);
    }
    // Plain gradients have no interpolation to bake and report no change.
    static bool Bake(Gradient& /*value*/, const GradientColorChoice& /*choice*/) { return false; }
    static glm::vec3 Sample(const Gradient& value, float x, const GradientColorChoice& /*choice*/,
                            int32_t* keyType = nullptr)
    {
        return value.Sample(x, keyType);
    }
    static void SampleColumns(const Gradient& value, std::vector<ui::Color>& colors,
                              const GradientColorChoice& /*choice*/)
    {
        // Needs at least one column; Draw calls it only with a usable bar, which has two or more.
        value.SampleToArray(&colors.front().r, static_cast<int32_t>(colors.size()));
    }
    static GradientKeys MarkerKeys(const Gradient& value) { return value.keys; }
    static glm::vec3 KeyColor(const Gradient& /*value*/, float /*position*/, const GradientKey& key,
                              const GradientColorChoice& /*choice*/)
    {
        return key.color;
    }
    // Linear, Smooth, Step, Oklab, and round again to Smooth with Oklab mixing on or Linear with it off.
    static int32_t NextType(const Gradient& value, int32_t type)
    {
        switch (type) {
        case Gradient::Linear:
            return Gradient::Smooth;
        case Gradient::Smooth:
            return Gradient::Step;
        case Gradient::Step:
            return Gradient::Oklab;
        case Gradient::Oklab:
            return value.useOklabInsteadOfLinear ? Gradient::Smooth : Gradient::Linear;
        default:
            return type;
        }
    }
};

struct GradientColorSpaceTraits {
    using Value = GradientColorSpace;
    static constexpr int32_t kMarkerTypes = 3;

    static OwningPtr<GradientColorSpace> Read(const ParameterCurrentValueGetter& getter, int32_t index)
    {
        return GetGradientColorSpace(getter, index);
    }
    static bool Bake(GradientColorSpace& value, const GradientColorChoice& choice)
    {
        // Reports whether interpolationMode was set before baking; OnDrag treats that as a change
        // that must be written.
        const bool interpolated = value.interpolationMode;
        value.BakeInterpolation(choice.colorSpace, choice.hueMode);
        return interpolated;
    }
    static glm::vec3 Sample(const GradientColorSpace& value, float x, const GradientColorChoice& choice,
                            int32_t* keyType = nullptr)
    {
        return value.Sample(x, choice.colorSpace, choice.hueMode, keyType);
    }
    static void SampleColumns(const GradientColorSpace& value, std::vector<ui::Color>& colors,
                              const GradientColorChoice& choice)
    {
        value.SampleToArray(&colors.front().r, static_cast<int32_t>(colors.size()), choice.colorSpace,
                            choice.hueMode);
    }
    // Markers come from GetEffectiveKeys rather than from the stored keys, and KeyColor samples
    // the value at the key's position instead of reading the key's stored colour.
    static GradientKeys MarkerKeys(const GradientColorSpace& value) { return value.GetEffectiveKeys(); }
    static glm::vec3 KeyColor(const GradientColorSpace& value, float position, const GradientKey& /*key*/,
                              const GradientColorChoice& choice)
    {
        return Sample(value, position, choice);
    }
    static int32_t NextType(const GradientColorSpace& /*value*/, int32_t type)
    {
        // Cycles Linear, Sin, Edge and back to Linear; any other type also becomes Linear.
        switch (type) {
        case GradientColorSpace::Linear:
            return GradientColorSpace::Sin;
        case GradientColorSpace::Sin:
            return GradientColorSpace::Edge;
        default:
            return GradientColorSpace::Linear;
        }
    }
};

// The gestures of a gradient bar over one control's fields, for one operation.
template <typename Traits> class GradientBarEditor {
public:
    using Value = typename Traits::Value;

    // The drag state is held by reference, so it outlives the editor, which is built anew for each
    // event.
    GradientBarEditor(int32_t parameterIndex, int32_t colorIndex, bool usePicker, GradientKeyDrag& drag,
                      const GradientColorChoice& choice)
        : mParameterIndex(parameterIndex)
        , mColorIndex(colorIndex)
        , mUsePicker(usePicker)
        , mDrag(drag)
        , mChoice(choice)
    {
    }

    void Draw(InteractResult& result, const ParameterCurrentValueGetter& getter, const InteractDrawInfo& info,
              ui::Graphics& graphics) const
    {
        if (!InControlArea(info)) {
            return;
        }
        // The event counts as handled even when the rectangle is too degenerate to draw.
        result.mHandled = true;
        if (!std::isfinite(info.mWidth) || !std::isfinite(info.mHeight) || info.mWidth <= 0.0f ||
            info.mHeight <= 0.0f) {
            return;
        }
        ui::Color background = graphics.GetStandardColor(kBackgroundColor);
        background.a = kBackgroundAlpha;
        graphics.FillRect({info.mLeft, info.mTop, info.mWidth, info.mHeight}, *graphics.MakeBrush(background));
        const Bar bar = MakeBar(info);
        if (!bar.IsUsable()) {
            return;
        }
        const auto value = Traits::Read(getter, mParameterIndex);
        // One colour per whole column, filled in by the traits' sampler.
        std::vector<ui::Color> columns(static_cast<std::size_t>(bar.Columns()));
        Traits::SampleColumns(*value, columns, mChoice);
        graphics.FillGradientRect({bar.mX, bar.mY, bar.mWidth, bar.mHeight}, columns.data());
        DrawMarkers(*value, info, bar, graphics);
    }

    void OnClick(InteractResult& result, const ParameterCurrentValueGetter& getter,
                 const ParameterValueSetter& setter, const InteractEventInfo& info, int32_t clickCount) const
    {
        const Bar bar = MakeBar(info);
        // Clicks outside the control area, outside the rectangle, or on a bar too small to use are
        // left unhandled.
        if (!InControlArea(info) || !bar.IsUsable() || !IsInsideRect(info, info.mMouseX, info.mMouseY)) {
            return;
        }
        result.mHandled = true;
        // Any earlier drag is dropped before this click decides whether to start a new one.
        mDrag.mActiveKey = -1;
        mDrag.mDragging = false;
        const auto edited = Traits::Read(getter, mParameterIndex);
        Value& value = *edited;
        // Hit testing runs on a baked duplicate; value itself stays unbaked unless an edit below
        // bakes it.
        Value baked = value;
        Traits::Bake(baked, mChoice);
        KeyHit hit = HitTestKey(baked.keys, bar, info.mMouseX);
        // Ctrl-click cycles the hit key's type and writes only when a key was hit. The selection
        // is left alone.
        if (info.mModifiers & kInteractModifierCtrl) {
            if (hit.mIndex != -1 && CycleKeyType(value, hit.mIndex)) {
                SetCustomValue(setter, mParameterIndex, value);
                result.mRedraw = true;
            }
            return;
        }
        int32_t previousSelection = Selection(value);
        bool added = false;
        float position = hit.mT;
        // A double click on empty bar adds a key there. Clearing previousSelection makes the new
        // key become selected even if its index matches the old selection.
        if (clickCount == 2 && hit.mIndex == -1) {
            hit.mIndex = AddKey(value, hit.mT);
            result.mRedraw = true;
            previousSelection = -1;
            added = true;
        } else if (clickCount == 2 && mUsePicker) {
            OpenPicker(value, baked.keys.at(position), position);
            result.mRedraw = true;
            return;
        }
        // The hit key as the gestures see it: the added one, or the one of the baked copy.
        const GradientKey* key = hit.mIndex == -1 ? nullptr : &(added ? value.keys : baked.keys).at(position);
        // Every click that hits a key starts a drag, so even a plain click lets the key be moved.
        if (key != nullptr && clickCount >= 1) {
            StartDrag(value, *key, hit.mIndex, position, bar, info, result);
        }
        // Selection and the colour parameter change only when the hit differs from the current
        // selection. A click on empty bar selects -1, which clears the selection.
        if (!mUsePicker && previousSelection != hit.mIndex) {
            value.interactInfo = SelectionText(hit.mIndex);
            if (key != nullptr && mColorIndex != -1) {
                setter.SetVec3Absolute(mColorIndex, Traits::KeyColor(value, position, *key, mChoice));
            }
            result.mRedraw = true;
            SetCustomValue(setter, mParameterIndex, value);
        } else if (added) {
            SetCustomValue(setter, mParameterIndex, value);
        }
    }

    void OnDrag(InteractResult& result, const ParameterCurrentValueGetter& getter,
                const ParameterValueSetter& setter, const InteractEventInfo& info) const
    {
        // Drags do nothing unless a click started one.
        if (!mDrag.mDragging || !InControlArea(info)) {
            return;
        }
        result.mHandled = true;
        const Bar bar = MakeBar(info);
        if (!bar.IsUsable()) {
            return;
        }
        const auto edited = Traits::Read(getter, mParameterIndex);
        Value& value = *edited;
        // Baking first makes the stored keys match the indices the click recorded from its baked
        // duplicate; for colour-space values, the bake alone can call for a write.
        bool changed = Traits::Bake(value, mChoice);
        // t is where the grabbed key's centre would land, clamped to 0..1. For example, a bar at
        // 10 that is 200 wide, with the mouse at 115 and a grab offset of -5, gives (115 - 5 - 10)
        // / 200 = 0.5.
        const float t = std::max(std::min((info.mMouseX + mDrag.mGrabOffset - bar.mX) / bar.mWidth, 1.0f), 0.0f);
        const bool below = IsBelowControl(info);
        if (mDrag.mActiveKey != -1) {
            const auto key = FindKey(value.keys, mDrag.mActiveKey);
            if (key == value.keys.end()) {
                return;
            }
            // A key that stays where it is needs no change, unless it is dragged off straight down.
            if (key->first == t && !below) {
                return;
            }
            // The key is taken out here and, unless it was dragged off, put back by DropKey at its
            // new position.
            value.keys.erase(key);
            changed = true;
        }
        if (!below) {
            DropKey(value, t);
            SetCustomValue(setter, mParameterIndex, value);
            result.mRedraw = true;
            return;
        }
        // Dragging below the control deletes the key and stops following it. mDragging stays set,
        // so dragging back up reinserts the saved key through DropKey.
        mDrag.mActiveKey = -1;
        if (!mUsePicker && Selection(value) != -1) {
            value.interactInfo = SelectionText(-1);
            changed = true;
        }
        if (changed) {
            SetCustomValue(setter, mParameterIndex, value);
            result.mRedraw = true;
        }
    }

private:
    // While the picker is used, selection is never stored or shown, so it reads as none.
    int32_t Selection(const Value& value) const { return mUsePicker ? -1 : GetSelectedKey(value.interactInfo); }

    void DrawMarkers(const Value& value, const InteractDrawInfo& info, const Bar& bar, ui::Graphics& graphics) const
    {
        const ui::Color penColor = graphics.GetStandardColor(kMarkerPenColor);
        const OwningPtr<ui::Pen> pen = graphics.MakePen(penColor, kMarkerPen);
        const OwningPtr<ui::Pen> selectedPen = graphics.MakePen(penColor, kSelectedMarkerPen);
        const int32_t selected = Selection(value);
        const float top = MarkerTop(info);
        // The first marker's left half is drawn as Step.
        int32_t previousType = Gradient::Step;
        int32_t index = 0;
        for (const auto& [position, key] : Traits::MarkerKeys(value)) {
            const float x = MarkerCentre(bar, position);
            const OwningPtr<ui::Polygon> marker = graphics.MakePolygon();
            marker->AddPoint({x, top});
            AddGradientMarkerSide(*marker, key.type, x, top, true, Traits::kMarkerTypes);
            // The left half uses the previous key's type, which describes the segment leading into
            // this key.
            AddGradientMarkerSide(*marker, previousType, x, top, false, Traits::kMarkerTypes);
            marker->Close();
            const glm::vec3 color = Traits::KeyColor(value, position, key, mChoice);
            graphics.FillPolygon(*marker, *graphics.MakeBrush({color, 1.0f}));
            // The selected index counts keys in MarkerKeys order, the same order in which the
            // markers are drawn.
            graphics.DrawPolygon(*marker, index == selected ? *selectedPen : *pen);
            previousType = key.type;
            ++index;
        }
    }

    // False when the value has no key at index once baked.
    bool CycleKeyType(Value& value, int32_t index) const
    {
        // Bakes value itself, so the written value carries the baked keys along with the new type.
        Traits::Bake(value, mChoice);
        const auto key = FindKey(value.keys, index);
        if (key == value.keys.end()) {
            return false;
        }
        key->second.type = Traits::NextType(value, key->second.type);
        return true;
    }

    // A key at t coloured and typed as the value is there; its index.
    int32_t AddKey(Value& value, float t) const
    {
        // The new key gets Smooth unless Sample sets type.
        int32_t type = Gradient::Smooth;
        // Sampling happens before Bake, so the new key takes the colour the unbaked value shows at
        // t.
        const glm::vec3 color = Traits::Sample(value, t, mChoice, &type);
        Traits::Bake(value, mChoice);
        // An existing key at exactly t is replaced.
        const auto [key, inserted] = value.keys.insert_or_assign(t, GradientKey{type, color});
        return IndexOf(value.keys, key);
    }

    void StartDrag(const Value& value, const GradientKey& key, int32_t index, float position, const Bar& bar,
                   const InteractEventInfo& info, InteractResult& result) const
    {
        mDrag.mActiveKey = index;
        // The offset keeps the key's centre at the same distance from the pointer, so a marker
        // grabbed off-centre does not jump when the drag starts.
        mDrag.mGrabOffset = position * bar.mWidth + bar.mX - info.mMouseX;
        // Type and colour are saved because OnDrag erases the key and DropKey rebuilds it from
        // these values.
        mDrag.mSavedKeyType = key.type;
        const glm::vec3 color = Traits::KeyColor(value, position, key, mChoice);
        mDrag.mSavedKeyColor[0] = color.r;
        mDrag.mSavedKeyColor[1] = color.g;
        mDrag.mSavedKeyColor[2] = color.b;
        mDrag.mDragging = true;
        result.mCapture = true;
    }

    // Puts the dragged key back at t, or next to a key that sits there, toward the middle.
    void DropKey(Value& value, float t) const
    {
        float position = t;
        // Steps toward the middle until a free position is found, e.g. t 0.2 with a key already at
        // 0.2 moves to about 0.201; a t of 0.5 or more steps downward.
        while (value.keys.contains(position)) {
            position += t < 0.5f ? kPositionStep : -kPositionStep;
        }
        const glm::vec3 color{mDrag.mSavedKeyColor[0], mDrag.mSavedKeyColor[1], mDrag.mSavedKeyColor[2]};
        const auto [key, inserted] = value.keys.insert_or_assign(position, GradientKey{mDrag.mSavedKeyType, color});
        // The drag now follows the key's new index, which changes if the key passed other keys.
        mDrag.mActiveKey = IndexOf(value.keys, key);
        if (!mUsePicker) {
            value.interactInfo = SelectionText(mDrag.mActiveKey);
        }
    }

    // The host's picker recolours the key at position, unless the value changed while it was open.
    void OpenPicker(const Value& value, const GradientKey& key, float position) const
    {
        // Values are captured instead of this, because the editor is a temporary built for a
        // single event.
        const int32_t parameterIndex = mParameterIndex;
        const GradientColorChoice choice = mChoice;
        // The JSON snapshot lets the callback tell whether the value changed meanwhile; any
        // difference, even elsewhere in the value, discards the pick.
        std::string text = value.ToJSON();
        GetPluginBase().PickColor(
            {key.color, 1.0f}, kPickerTitle,
            [parameterIndex, choice, position, text = std::move(text)](const ParameterCurrentValueGetter& getter,
                                                                       const ParameterValueSetter& setter,
                                                                       const PluginBaseCommon::Color& picked) {
                const auto current = Traits::Read(getter, parameterIndex);
                if (current->ToJSON() != text) {
                    return;
                }
                // The key is found by exact position after the same baking the click used.
                Traits::Bake(*current, choice);
                const auto found = current->keys.find(position);
                if (found == current->keys.end()) {
                    return;
                }
                found->second.color = glm::vec3(picked);
                SetCustomValue(setter, parameterIndex, *current);
            });
    }

    int32_t mParameterIndex;
    int32_t mColorIndex;
    bool mUsePicker;
    GradientKeyDrag& mDrag;
    GradientColorChoice mChoice;
};

void MoveOverBar(InteractResult& result, const InteractEventInfo& info)
{
    // Hovering is handled only over a usable bar and changes no state.
    result.Clear();
    result.mHandled = InControlArea(info) && MakeBar(info).IsUsable();
}

void ExitBar(InteractResult& result, const InteractEventInfo& info)
{
    // Leaving is handled anywhere in the control area, even without a usable bar.
    result.Clear();
    result.mHandled = InControlArea(info);
}

} // namespace

GradientInteract::GradientInteract(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex,
                                   bool usePicker)
    : mParameterIndex(parameterIndex)
    , mColorIndex(colorIndex)
    , mShowControlIndex(showControlIndex)
    , mUsePicker(usePicker)
{
}

void GradientInteract::ResetState()
{
    // Stops any drag, so drag events do nothing until a click starts a new one.
    mDrag.mDragging = false;
    mDrag.mActiveKey = -1;
}

bool GradientInteract::IsEnabled(int32_t areaKind, const ParameterCurrentValueGetter& getter) const
{
    return IsShownByCheckbox(mShowControlIndex, areaKind, getter);
}

void GradientInteract::Draw(InteractResult& result, const ParameterCurrentValueGetter& getter,
                            const InteractDrawInfo& info, ui::Graphics& graphics)
{
    result.Clear();
    // Plain gradients ignore the colour choice, so an empty one is passed.
    GradientBarEditor<GradientTraits>(mParameterIndex, mColorIndex, mUsePicker, mDrag, {})
        .Draw(result, getter, info, graphics);
}

void GradientInteract::OnClick(InteractResult& result, const ParameterCurrentValueGetter& getter,
                               const ParameterValueSetter& setter, const InteractEventInfo& info, int32_t clickCount)
{
    result.Clear();
    GradientBarEditor<GradientTraits>(mParameterIndex, mColorIndex, mUsePicker, mDrag, {})
        .OnClick(result, getter, setter, info, clickCount);
}

void GradientInteract::OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                                   const ParameterValueSetter& /*setter*/, const InteractEventInfo& info)
{
    MoveOverBar(result, info);
}

void GradientInteract::OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                                   const ParameterValueSetter& /*setter*/, const InteractEventInfo& info)
{
    ExitBar(result, info);
}

void GradientInteract::OnDrag(InteractResult& result, const ParameterCurrentValueGetter& getter,
                              const ParameterValueSetter& setter, const InteractEventInfo& info)
{
    result.Clear();
    GradientBarEditor<GradientTraits>(mParameterIndex, mColorIndex, mUsePicker, mDrag, {})
        .OnDrag(result, getter, setter, info);
}

std::vector<int32_t> GradientInteract::GetParameterIndices() const
{
    // Lists the companion parameters as stored, including -1 entries for missing ones.
    return {mColorIndex, mShowControlIndex};
}

GradientColorSpaceInteract::GradientColorSpaceInteract(int32_t parameterIndex, int32_t colorIndex,
                                                       int32_t showControlIndex, int32_t colorSpaceIndex,
                                                       int32_t hueInterpolationIndex, bool usePicker)
    : mParameterIndex(parameterIndex)
    , mColorIndex(colorIndex)
    , mShowControlIndex(showControlIndex)
    , mColorSpaceIndex(colorSpaceIndex)
    , mHueInterpolationIndex(hueInterpolationIndex)
    , mUsePicker(usePicker)
{
}

void GradientColorSpaceInteract::ResetState()
{
    mDrag.mDragging = false;
    mDrag.mActiveKey = -1;
}

bool GradientColorSpaceInteract::IsEnabled(int32_t areaKind, const ParameterCurrentValueGetter& getter) const
{
    return IsShownByCheckbox(mShowControlIndex, areaKind, getter);
}

void GradientColorSpaceInteract::Draw(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                      const InteractDrawInfo& info, ui::Graphics& graphics)
{
    result.Clear();
    // Checked here as well, so the popups are not read for other areas.
    if (!InControlArea(info)) {
        return;
    }
    GradientBarEditor<GradientColorSpaceTraits>(
        mParameterIndex, mColorIndex, mUsePicker, mDrag,
        ReadGradientColorChoice(getter, mColorSpaceIndex, mHueInterpolationIndex))
        .Draw(result, getter, info, graphics);
}

void GradientColorSpaceInteract::OnClick(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                         const ParameterValueSetter& setter, const InteractEventInfo& info,
                                         int32_t clickCount)
{
    result.Clear();
    if (!InControlArea(info)) {
        return;
    }
    GradientBarEditor<GradientColorSpaceTraits>(
        mParameterIndex, mColorIndex, mUsePicker, mDrag,
        ReadGradientColorChoice(getter, mColorSpaceIndex, mHueInterpolationIndex))
        .OnClick(result, getter, setter, info, clickCount);
}

void GradientColorSpaceInteract::OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                                             const ParameterValueSetter& /*setter*/, const InteractEventInfo& info)
{
    MoveOverBar(result, info);
}

void GradientColorSpaceInteract::OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                                             const ParameterValueSetter& /*setter*/, const InteractEventInfo& info)
{
    ExitBar(result, info);
}

void GradientColorSpaceInteract::OnDrag(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                        const ParameterValueSetter& setter, const InteractEventInfo& info)
{
    result.Clear();
    // Checking before the editor is built avoids reading the popups on drags that do nothing.
    if (!mDrag.mDragging || !InControlArea(info)) {
        return;
    }
    GradientBarEditor<GradientColorSpaceTraits>(
        mParameterIndex, mColorIndex, mUsePicker, mDrag,
        ReadGradientColorChoice(getter, mColorSpaceIndex, mHueInterpolationIndex))
        .OnDrag(result, getter, setter, info);
}

std::vector<int32_t> GradientColorSpaceInteract::GetParameterIndices() const
{
    // Includes the two popups that steer baking and sampling.
    return {mColorIndex, mShowControlIndex, mColorSpaceIndex, mHueInterpolationIndex};
}

} // namespace ko
