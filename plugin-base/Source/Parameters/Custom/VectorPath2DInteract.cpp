/*
 * Edits a VectorPath2D parameter. In the control area it draws a palette of tool buttons and picks
 * a tool on a click; in the composition area it draws the paths with shadows and edits them on
 * clicks and drags. The picked tool is kept in a function-static map keyed by parameter index,
 * which Draw and OnClick read into mTool first, so that separate objects for one parameter follow
 * one choice. A composition click records the selected path and vertex, the drag kind and, for a
 * new vertex, an anchor. OnDrag then reads the value afresh, changes that vertex and writes the
 * whole value back.
 */
#include <PluginBase/Parameters/Custom/VectorPath2DInteract.h>

#include <PluginBase/Parameters/Custom/Graphics.h>
#include <PluginBase/Parameters/Custom/VectorPath2DData.h>
#include <PluginBase/Parameters/Custom/VectorPath2DOperations.h>

#include <glm/common.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace ko {
namespace {

using DragKind = VectorPath2DDragKind;

// Palette: four 22-pixel buttons 25 pixels apart, 3 pixels in from the area's corner.
constexpr int32_t kToolCount = 4;
// Tool n's button starts at left + 3 + 25n and at top + 3, so tool 2 spans x from left + 53 to
// left + 75.
constexpr float kButtonInset = 3.0f;
constexpr float kButtonPitch = 25.0f;
constexpr float kButtonSize = 22.0f;
// These are indices passed to GetStandardColor, as are the composition colours below.
constexpr int32_t kFrameColor = 1;
constexpr int32_t kIconColor = 5;
constexpr float kIconPen = 1.5f;
constexpr int32_t kCurrentToolColor = 3;

// Composition drawing.
constexpr int32_t kPathColor = 5;
constexpr int32_t kHandleLineColor = 4;
constexpr int32_t kVertexColor = 2;
constexpr int32_t kSelectionColor = 3;
constexpr float kPathPen = 2.0f;
constexpr float kHandleLinePen = 1.0f;
constexpr float kVertexPen = 1.5f;
constexpr float kSelectionPen = 2.5f;
// This is points per drawn segment, so t steps by 1/48 from 0 to 1 inclusive.
constexpr int32_t kSegmentPoints = 49;
constexpr float kVertexSquare = 8.0f;
constexpr float kHandleSquare = 6.0f;
// Pixels around a vertex or handle that a click reaches.
constexpr float kHitRadius = 10.0f;
// The smallest scale a window can have; zoom 0 would divide by zero.
constexpr float kMinScale = 1e-6f;

// An icon: line segments around the button centre.
struct IconLine {
    // The endpoints are offsets in pixels from the button's centre.
    glm::vec2 mFrom;
    glm::vec2 mTo;
};

// The icons are indexed by tool number; DrawPalette also adds a small square to the Move button's
// lines.
const std::array<std::vector<IconLine>, kToolCount> kIcons{{
    {{{-5, 0}, {5, 0}}, {{0, -5}, {0, 5}}},
    {{{-6, 0}, {6, 0}}, {{0, -6}, {0, 6}}},
    {{{-5, -5}, {5, 5}}, {{5, -5}, {-5, 5}}},
    {{{-6, -6}, {-6, 6}}, {{-6, -6}, {6, 6}}},
}};

// The tool picked in the palette, per parameter position. The panel's control and the composition
// window's control of a parameter are different objects; this is how the choice reaches the edits.
std::unordered_map<int32_t, int32_t>& ToolChoices()
{
    // The map is a function-local static shared by every VectorPath2DInteract object. Entries are
    // only added or overwritten, never removed.
    static std::unordered_map<int32_t, int32_t> choices;
    return choices;
}

int32_t SharedTool(int32_t position)
{
    const auto found = ToolChoices().find(position);
    // A parameter with no tool picked yet uses the Move tool.
    return found == ToolChoices().end() ? static_cast<int32_t>(VectorPath2DTool::Move) : found->second;
}

ui::Rect ButtonRect(const InteractDrawInfo& info, int32_t tool)
{
    return {info.mLeft + kButtonInset + kButtonPitch * static_cast<float>(tool), info.mTop + kButtonInset,
            kButtonSize, kButtonSize};
}

bool Contains(const ui::Rect& rect, float x, float y)
{
    // Points on the edges count as inside.
    return rect.mLeft <= x && x <= rect.mLeft + rect.mWidth && rect.mTop <= y && y <= rect.mTop + rect.mHeight;
}

// Between the window and the layer: the layer's origin sits at the record's left and top, one layer
// unit spans the scale's magnitude in pixels.
struct LayerView {
    glm::vec2 mOrigin;
    glm::vec2 mScale;
    // The shadow's offset: one pixel right and one down on screen.
    glm::vec2 mShadow;

    // Only the scale's magnitude is kept, clamped below at kMinScale. The shadow goes one pixel
    // down on screen whichever way y grows.
    explicit LayerView(const InteractDrawInfo& info)
        : mOrigin(info.mLeft, info.mTop)
        , mScale(std::max(kMinScale, std::abs(info.mScaleX)), std::max(kMinScale, std::abs(info.mScaleY)))
        , mShadow(1.0f, info.mYUp == 1 ? -1.0f : 1.0f)
    {
    }

    // With left 10, scale x 2 and window x 110, the layer x is 50; ToWindow reverses the mapping.
    glm::vec2 ToLayer(float x, float y) const { return (glm::vec2(x, y) - mOrigin) / mScale; }
    ui::Point ToWindow(const glm::vec2& point) const { return point * mScale + mOrigin; }
    // Dividing by the smaller scale keeps the reach at least kHitRadius pixels on both axes. With
    // scales (2, 4) the radius is 5 layer units: 10 pixels across and 20 up or down.
    float HitRadius() const { return kHitRadius / std::min(mScale.x, mScale.y); }
};

// Draws each shape first as a black shadow shifted by the view's offset, then in its colour.
class ShadowedPainter {
public:
    ShadowedPainter(ui::Graphics& graphics, const LayerView& view)
        : mGraphics(graphics)
        , mView(view)
    {
    }

    // Every call makes its own pens from the graphics object.
    void Strip(const std::vector<ui::Point>& points, int32_t color, float thickness)
    {
        std::vector<ui::Point> shadow(points);
        for (ui::Point& point : shadow) {
            point += mView.mShadow;
        }
        mGraphics.DrawLineStrip(shadow, *Black(thickness));
        mGraphics.DrawLineStrip(points, *Pen(color, thickness));
    }

    void Square(const ui::Point& centre, float size, int32_t color, float thickness)
    {
        const ui::Rect rect{centre.x - size / 2.0f, centre.y - size / 2.0f, size, size};
        const ui::Rect shadow{rect.mLeft + mView.mShadow.x, rect.mTop + mView.mShadow.y, size, size};
        mGraphics.DrawRect(shadow, *Black(thickness));
        mGraphics.DrawRect(rect, *Pen(color, thickness));
    }

    // All shadow lines are drawn before any coloured line, so no shadow covers a coloured line
    // from the same call.
    void Lines(const ui::Point& from, const std::vector<ui::Point>& to, int32_t color, float thickness)
    {
        for (const ui::Point& point : to) {
            mGraphics.DrawLine(from + mView.mShadow, point + mView.mShadow, *Black(thickness));
        }
        for (const ui::Point& point : to) {
            mGraphics.DrawLine(from, point, *Pen(color, thickness));
        }
    }

private:
    OwningPtr<ui::Pen> Pen(int32_t color, float thickness)
    {
        return mGraphics.MakePen(mGraphics.GetStandardColor(color), thickness);
    }
    // Shadows are opaque black, whatever the standard colours are.
    OwningPtr<ui::Pen> Black(float thickness) { return mGraphics.MakePen({0.0f, 0.0f, 0.0f, 1.0f}, thickness); }

    ui::Graphics& mGraphics;
    const LayerView& mView;
};

bool IsArea(const InteractDrawInfo& info, InteractAreaKind kind)
{
    return info.mAreaKind == static_cast<int32_t>(kind);
}

} // namespace

VectorPath2DInteract::VectorPath2DInteract(int32_t parameterIndex)
    : mParameterIndex(parameterIndex)
{
}

void VectorPath2DInteract::ResetState()
{
    // Only the drag kind is reset; the selection stays, and Draw keeps highlighting it.
    mDragKind = static_cast<int32_t>(DragKind::None);
}

bool VectorPath2DInteract::IsEnabled(int32_t /*areaKind*/, const ParameterCurrentValueGetter& /*getter*/) const
{
    // This control is enabled for every area kind, with no checkbox.
    return true;
}

void VectorPath2DInteract::Draw(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                const InteractDrawInfo& info, ui::Graphics& graphics)
{
    result.Clear();
    // This picks up a tool chosen through another object for the same parameter before the palette
    // highlight is drawn. Other area kinds are left unhandled and draw nothing.
    mTool = SharedTool(mParameterIndex);
    if (IsArea(info, InteractAreaKind::ControlArea)) {
        result.mHandled = true;
        DrawPalette(info, graphics);
    } else if (IsArea(info, InteractAreaKind::Composition)) {
        result.mHandled = true;
        DrawPaths(getter, info, graphics);
    }
}

void VectorPath2DInteract::DrawPalette(const InteractDrawInfo& info, ui::Graphics& graphics)
{
    const OwningPtr<ui::Pen> frame = graphics.MakePen(graphics.GetStandardColor(kFrameColor), 1.0f);
    const OwningPtr<ui::Pen> icon = graphics.MakePen(graphics.GetStandardColor(kIconColor), kIconPen);
    const OwningPtr<ui::Brush> current = graphics.MakeBrush(graphics.GetStandardColor(kCurrentToolColor));
    for (int32_t tool = 0; tool < kToolCount; ++tool) {
        const ui::Rect button = ButtonRect(info, tool);
        // The current tool's fill goes first, so the frame and the icon stay visible over it.
        if (tool == mTool) {
            graphics.FillRect(button, *current);
        }
        graphics.DrawRect(button, *frame);
        const glm::vec2 centre{button.mLeft + kButtonSize / 2.0f, button.mTop + kButtonSize / 2.0f};
        for (const IconLine& line : kIcons[static_cast<std::size_t>(tool)]) {
            graphics.DrawLine(centre + line.mFrom, centre + line.mTo, *icon);
        }
        if (tool == static_cast<int32_t>(VectorPath2DTool::Move)) {
            graphics.DrawRect({centre.x - 2.0f, centre.y - 2.0f, 4.0f, 4.0f}, *icon);
        }
    }
}

void VectorPath2DInteract::DrawPaths(const ParameterCurrentValueGetter& getter, const InteractDrawInfo& info,
                                     ui::Graphics& graphics)
{
    // Drawing reads the value afresh, so it shows the parameter's current value and not a copy
    // kept by this object.
    const auto value = GetVectorPath2DData(getter, mParameterIndex);
    const LayerView view(info);
    ShadowedPainter painter(graphics, view);
    for (int32_t p = 0; p < static_cast<int32_t>(value->paths.size()); ++p) {
        const VectorPath2DPathData& path = value->paths[static_cast<std::size_t>(p)];
        for (int32_t segment = 0; segment < GetVectorPathSegmentCount(path); ++segment) {
            std::vector<ui::Point> points;
            // Each segment is sampled through GetVectorPathSegmentPoint at kSegmentPoints values
            // of t, with both ends included.
            for (int32_t i = 0; i < kSegmentPoints; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(kSegmentPoints - 1);
                points.push_back(view.ToWindow(GetVectorPathSegmentPoint(path, segment, t)));
            }
            painter.Strip(points, kPathColor, kPathPen);
        }
        for (int32_t v = 0; v < static_cast<int32_t>(path.vertices.size()); ++v) {
            const VectorPath2DVertex& vertex = path.vertices[static_cast<std::size_t>(v)];
            const ui::Point centre = view.ToWindow(vertex.pos);
            // Every vertex except the selected one gets the plain square. The selected vertex gets
            // the selection colour and, when it is Bezier, its two handles.
            if (p != mSelectedPath || v != mSelectedVertex) {
                painter.Square(centre, kVertexSquare, kVertexColor, kVertexPen);
                continue;
            }
            painter.Square(centre, kVertexSquare, kSelectionColor, kSelectionPen);
            if (vertex.type != VectorPath2DVertex::Bezier) {
                continue;
            }
            // The handles sit at the position plus each tangent. They connect to the vertex by
            // lines that are drawn under the handle squares.
            const std::vector<ui::Point> handles{view.ToWindow(vertex.pos + vertex.tanIn),
                                                 view.ToWindow(vertex.pos + vertex.tanOut)};
            painter.Lines(centre, handles, kHandleLineColor, kHandleLinePen);
            for (const ui::Point& handle : handles) {
                painter.Square(handle, kHandleSquare, kSelectionColor, kSelectionPen);
            }
        }
    }
}

void VectorPath2DInteract::OnClick(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                   const ParameterValueSetter& setter, const InteractEventInfo& info,
                                   int32_t /*clickCount*/)
{
    result.Clear();
    // The tool is refreshed before routing, so Edit uses the tool picked through any object of
    // this parameter. Double-clicks are treated like single clicks.
    mTool = SharedTool(mParameterIndex);
    if (IsArea(info, InteractAreaKind::ControlArea)) {
        PickTool(result, info);
    } else if (IsArea(info, InteractAreaKind::Composition)) {
        Edit(result, getter, setter, info);
    }
}

void VectorPath2DInteract::PickTool(InteractResult& result, const InteractEventInfo& info)
{
    // The first button containing the pointer wins. A click between buttons is left unhandled and
    // keeps the current tool.
    for (int32_t tool = 0; tool < kToolCount; ++tool) {
        if (Contains(ButtonRect(info, tool), info.mMouseX, info.mMouseY)) {
            mTool = tool;
            // The tool is stored in the shared map, so other objects for this parameter read it on
            // their next Draw or OnClick.
            ToolChoices()[mParameterIndex] = tool;
            result.mHandled = true;
            result.mRedraw = true;
            return;
        }
    }
}

void VectorPath2DInteract::Edit(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                const ParameterValueSetter& setter, const InteractEventInfo& info)
{
    const LayerView view(info);
    // The pointer is converted into layer units, the space in which the path data is stored.
    const glm::vec2 q = view.ToLayer(info.mMouseX, info.mMouseY);
    const auto value = GetVectorPath2DData(getter, mParameterIndex);
    // The Add tool always adds to the first path, and creates one when the value has none.
    if (mTool == static_cast<int32_t>(VectorPath2DTool::Add)) {
        if (value->paths.empty()) {
            value->paths.emplace_back();
        }
        VectorPath2DPathData& path = value->paths.front();
        const VectorPathSegmentHit near = HitTestVectorPathSegments(path, q);
        // A click within the hit radius of a segment splits that segment at near.t; a click
        // farther away passes -1 instead.
        const bool onCurve = near.segment != -1 && near.distance <= view.HitRadius();
        mSelectedPath = 0;
        mSelectedVertex = InsertVectorPathVertex(path, q, onCurve ? near.segment : -1, near.t);
        mDragKind = static_cast<int32_t>(DragKind::NewVertexHandles);
        // The anchor is the new vertex's stored position. OnDrag compares against it to tell a
        // plain click from a drag, and uses it as the base of the new tangents.
        const glm::vec2 anchor = path.vertices[static_cast<std::size_t>(mSelectedVertex)].pos;
        mAnchorX = anchor.x;
        mAnchorY = anchor.y;
        SetCustomValue(setter, mParameterIndex, *value);
        result.mHandled = true;
        result.mRedraw = true;
        // Capturing lets the following drag pull out the new vertex's handles.
        result.mCapture = true;
        return;
    }
    const VectorPathVertexHit hit =
        HitTestVectorPathVertices(*value, q, view.HitRadius(), mSelectedPath, mSelectedVertex);
    // The other tools need a hit on a vertex or handle; a miss leaves the selection and the value
    // untouched and the click unhandled.
    if (hit.path == -1) {
        return;
    }
    mSelectedPath = hit.path;
    mSelectedVertex = hit.vertex;
    // The hit's kind becomes the drag kind, so a later drag moves whichever part was hit.
    mDragKind = static_cast<int32_t>(hit.kind);
    result.mHandled = true;
    result.mRedraw = true;
    VectorPath2DPathData& path = value->paths[static_cast<std::size_t>(hit.path)];
    switch (static_cast<VectorPath2DTool>(mTool)) {
    case VectorPath2DTool::ToggleCorner: {
        VectorPath2DVertex& vertex = path.vertices[static_cast<std::size_t>(hit.vertex)];
        // Turning a Bezier vertex into a corner keeps its stored tangents. Turning a corner into
        // Bezier sets its tangents through AutoSmoothVectorPathTangents.
        if (vertex.type == VectorPath2DVertex::Bezier) {
            vertex.type = VectorPath2DVertex::Corner;
        } else {
            vertex.type = VectorPath2DVertex::Bezier;
            AutoSmoothVectorPathTangents(path, hit.vertex);
        }
        SetCustomValue(setter, mParameterIndex, *value);
        break;
    }
    case VectorPath2DTool::Delete:
        path.vertices.erase(path.vertices.begin() + hit.vertex);
        // A path left with no vertices is removed, and the selection is cleared. Otherwise the
        // selection is clamped to the last vertex; deleting the last of 4 vertices selects index
        // 2.
        if (path.vertices.empty()) {
            value->paths.erase(value->paths.begin() + hit.path);
            mSelectedPath = -1;
            mSelectedVertex = -1;
        } else {
            mSelectedVertex = std::min(mSelectedVertex, static_cast<int32_t>(path.vertices.size()) - 1);
        }
        SetCustomValue(setter, mParameterIndex, *value);
        break;
    default:
        // Any other tool captures the pointer and changes nothing until OnDrag.
        result.mCapture = true;
        break;
    }
}

void VectorPath2DInteract::OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                                       const ParameterValueSetter& /*setter*/, const InteractEventInfo& /*info*/)
{
    // There is no hover tracking: move and exit events are cleared and left unhandled.
    result.Clear();
}

void VectorPath2DInteract::OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                                       const ParameterValueSetter& /*setter*/, const InteractEventInfo& /*info*/)
{
    result.Clear();
}

void VectorPath2DInteract::OnDrag(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                  const ParameterValueSetter& setter, const InteractEventInfo& info)
{
    result.Clear();
    // Drags outside the composition, with no selection, or with no drag kind are ignored and left
    // unhandled.
    if (!IsArea(info, InteractAreaKind::Composition) || mSelectedPath < 0 || mSelectedVertex < 0 ||
        mDragKind == static_cast<int32_t>(DragKind::None)) {
        return;
    }
    const auto value = GetVectorPath2DData(getter, mParameterIndex);
    // The value is read again and may have fewer paths or vertices than at the click, so the
    // stored indices are checked against it.
    if (static_cast<std::size_t>(mSelectedPath) >= value->paths.size()) {
        return;
    }
    auto& vertices = value->paths[static_cast<std::size_t>(mSelectedPath)].vertices;
    if (static_cast<std::size_t>(mSelectedVertex) >= vertices.size()) {
        return;
    }
    VectorPath2DVertex& vertex = vertices[static_cast<std::size_t>(mSelectedVertex)];
    const glm::vec2 q = LayerView(info).ToLayer(info.mMouseX, info.mMouseY);
    switch (static_cast<DragKind>(mDragKind)) {
    case DragKind::Vertex:
        // Tangents are relative to the position, so the handles move with the vertex.
        vertex.pos = q;
        break;
    case DragKind::InHandle:
        // Dragging a handle makes the vertex Bezier and points that tangent from the vertex to the
        // pointer.
        vertex.type = VectorPath2DVertex::Bezier;
        vertex.tanIn = q - vertex.pos;
        break;
    case DragKind::OutHandle:
        vertex.type = VectorPath2DVertex::Bezier;
        vertex.tanOut = q - vertex.pos;
        break;
    case DragKind::NewVertexHandles:
        // The release of a plain click arrives as a drag that has not moved: it must leave an
        // appended vertex a corner and keep the tangents that split a curve.
        if (q == glm::vec2(mAnchorX, mAnchorY)) {
            result.mHandled = true;
            return;
        }
        vertex.type = VectorPath2DVertex::Bezier;
        // The tangents mirror each other from the anchor: a pointer at anchor + (3, 1) gives
        // tanOut (3, 1) and tanIn (-3, -1). The equality test above is exact, so any movement at
        // all turns the vertex into a Bezier vertex.
        vertex.tanOut = q - glm::vec2(mAnchorX, mAnchorY);
        vertex.tanIn = -vertex.tanOut;
        break;
    default:
        // An unknown drag kind leaves the event unhandled and writes nothing.
        return;
    }
    SetCustomValue(setter, mParameterIndex, *value);
    result.mHandled = true;
    result.mRedraw = true;
}

std::vector<int32_t> VectorPath2DInteract::GetParameterIndices() const
{
    return {mParameterIndex};
}

} // namespace ko
