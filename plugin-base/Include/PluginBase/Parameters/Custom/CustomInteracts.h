#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/InteractBase.h>

#include <cstdint>
#include <vector>

namespace ko {

// The editor controls of the built-in custom parameter types, with the parameter positions they
// work with (-1 names no parameter). Their editing arrives with the controls themselves; until
// then every drawing and pointer operation answers a cleared result.
class CustomInteractBase : public InteractBase {
public:
    void ResetState() override { }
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
};

// Edits vector paths in the effect panel and on the composition.
class VectorPath2DInteract : public CustomInteractBase {
public:
    explicit VectorPath2DInteract(int32_t parameterIndex);

    bool IsEnabled(int32_t areaKind, const ParameterCurrentValueGetter& getter) const override;
    std::vector<int32_t> GetParameterIndices() const override;

private:
    int32_t mParameterIndex;
    int32_t mTool = 0;
    int32_t mSelectedPath = -1;
    int32_t mSelectedVertex = -1;
    int32_t mDragKind = 0;
    float mAnchorX = 0.0f;
    float mAnchorY = 0.0f;
};

OwningPtr<InteractBase> MakeRampInteract(int32_t parameterIndex, int32_t showControlIndex);
OwningPtr<InteractBase> MakeGradientInteract(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex,
                                             bool usePicker);
OwningPtr<InteractBase> MakeGradientColorSpaceInteract(int32_t parameterIndex, int32_t colorIndex,
                                                       int32_t showControlIndex, int32_t colorSpaceIndex,
                                                       int32_t hueInterpolationIndex, bool usePicker);
OwningPtr<InteractBase> MakeVectorPath2DInteract(int32_t parameterIndex);

} // namespace ko
