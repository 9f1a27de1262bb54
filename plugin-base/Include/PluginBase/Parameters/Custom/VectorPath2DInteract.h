#pragma once

#include <PluginBase/Parameters/Custom/InteractBase.h>

#include <cstdint>
#include <vector>

namespace ko {

// The editing tools of the vector path control's palette.
enum class VectorPath2DTool : int32_t {
    Move = 0,
    Add = 1,
    Delete = 2,
    ToggleCorner = 3,
};

// Edits a "VectorPath2D" value. In the effect panel it shows a palette of the four tools; in the
// composition or layer window it draws every path with its vertices and edits them with the tool
// picked in the palette: move a vertex or a handle, add a vertex (on a curve, or at the end of the
// first path), delete one, or toggle one between corner and Bezier. The window's layer origin is
// the left and top of the record's rectangle.
//
// The tool is one per parameter position, shared by the panel's control and the composition
// window's control of that position (and kept on the user-interface thread like them).
class VectorPath2DInteract : public InteractBase {
public:
    explicit VectorPath2DInteract(int32_t parameterIndex);

    // Ends a drag; the selection stays.
    void ResetState() override;
    bool IsEnabled(int32_t areaKind, const ParameterCurrentValueGetter& getter) const override;
    void Draw(InteractResult& result, const ParameterCurrentValueGetter& getter, const InteractDrawInfo& info,
              ui::Graphics& graphics) override;
    void OnClick(InteractResult& result, const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                 const InteractEventInfo& info, int32_t clickCount) override;
    void OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter& getter,
                     const ParameterValueSetter& setter, const InteractEventInfo& info) override;
    void OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter& getter,
                     const ParameterValueSetter& setter, const InteractEventInfo& info) override;
    void OnDrag(InteractResult& result, const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                const InteractEventInfo& info) override;
    std::vector<int32_t> GetParameterIndices() const override;

private:
    void DrawPalette(const InteractDrawInfo& info, ui::Graphics& graphics);
    void DrawPaths(const ParameterCurrentValueGetter& getter, const InteractDrawInfo& info, ui::Graphics& graphics);
    void PickTool(InteractResult& result, const InteractEventInfo& info);
    void Edit(InteractResult& result, const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
              const InteractEventInfo& info);

    int32_t mParameterIndex;
    // A VectorPath2DTool: the position's shared choice as this control last read or set it.
    int32_t mTool = 0;
    int32_t mSelectedPath = -1;
    int32_t mSelectedVertex = -1;
    // A VectorPath2DDragKind.
    int32_t mDragKind = 0;
    // Where a new vertex's handles are pulled from, in layer units.
    float mAnchorX = 0.0f;
    float mAnchorY = 0.0f;
};

} // namespace ko
