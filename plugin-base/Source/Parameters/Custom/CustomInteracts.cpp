#include <PluginBase/Parameters/Custom/CustomInteracts.h>

#include <PluginBase/Parameters/Custom/GradientInteract.h>
#include <PluginBase/Parameters/Custom/RampInteract.h>

namespace ko {

void CustomInteractBase::Draw(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                              const InteractDrawInfo& /*info*/, ui::Graphics& /*graphics*/)
{
    result.Clear();
}

void CustomInteractBase::OnClick(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                                 const ParameterValueSetter& /*setter*/, const InteractEventInfo& /*info*/,
                                 int32_t /*clickCount*/)
{
    result.Clear();
}

void CustomInteractBase::OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                                     const ParameterValueSetter& /*setter*/, const InteractEventInfo& /*info*/)
{
    result.Clear();
}

void CustomInteractBase::OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                                     const ParameterValueSetter& /*setter*/, const InteractEventInfo& /*info*/)
{
    result.Clear();
}

void CustomInteractBase::OnDrag(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                                const ParameterValueSetter& /*setter*/, const InteractEventInfo& /*info*/)
{
    result.Clear();
}

VectorPath2DInteract::VectorPath2DInteract(int32_t parameterIndex)
    : mParameterIndex(parameterIndex)
{
}

bool VectorPath2DInteract::IsEnabled(int32_t /*areaKind*/, const ParameterCurrentValueGetter& /*getter*/) const
{
    return true;
}

std::vector<int32_t> VectorPath2DInteract::GetParameterIndices() const
{
    return {mParameterIndex};
}

OwningPtr<InteractBase> MakeRampInteract(int32_t parameterIndex, int32_t showControlIndex)
{
    return MakeOwningAs<InteractBase, RampInteract>(parameterIndex, showControlIndex);
}

OwningPtr<InteractBase> MakeGradientInteract(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex,
                                             bool usePicker)
{
    return MakeOwningAs<InteractBase, GradientInteract>(parameterIndex, colorIndex, showControlIndex, usePicker);
}

OwningPtr<InteractBase> MakeGradientColorSpaceInteract(int32_t parameterIndex, int32_t colorIndex,
                                                       int32_t showControlIndex, int32_t colorSpaceIndex,
                                                       int32_t hueInterpolationIndex, bool usePicker)
{
    return MakeOwningAs<InteractBase, GradientColorSpaceInteract>(parameterIndex, colorIndex, showControlIndex,
                                                                  colorSpaceIndex, hueInterpolationIndex, usePicker);
}

OwningPtr<InteractBase> MakeVectorPath2DInteract(int32_t parameterIndex)
{
    return MakeOwningAs<InteractBase, VectorPath2DInteract>(parameterIndex);
}

} // namespace ko
