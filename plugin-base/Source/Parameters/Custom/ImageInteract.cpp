/*
 * Draws one parameter's image as a panel control. It fills the box with standard colour 0, then
 * asks the graphics' content provider for the image, choosing the dark or light variant from the
 * luma of that colour. A click inside the box reports the parameter as changed without setting any
 * value. Moves, exits and drags are only claimed in the control area. MakeImageInteractFactory
 * wraps construction in a ParameterInteractInfo whose factory builds one instance per parameter
 * position and keeps it off the composition.
 */
#include <PluginBase/Parameters/Custom/ImageInteract.h>

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/ContentProvider.h>
#include <PluginBase/Parameters/Custom/Graphics.h>

#include <utility>

namespace ko {
namespace {

// One standard colour slot serves both the fill and the dark test, so the chosen image variant
// always matches the background it is drawn on.
constexpr int32_t kBackgroundColor = 0;

bool InControlArea(const InteractDrawInfo& info)
{
    return info.mAreaKind == static_cast<int32_t>(InteractAreaKind::ControlArea);
}

// Below half brightness by Rec. 709 luma.
bool IsDark(const ui::Color& color)
{
    // The weights sum to 1, so white gives 1 and is light. A grey of exactly 0.5 is also light,
    // because the test is strict.
    return 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b < 0.5f;
}

} // namespace

ImageInteract::ImageInteract(int32_t parameterIndex, int32_t showControlIndex, std::vector<int32_t> extraIndices)
    : mParameterIndex(parameterIndex)
    , mShowControlIndex(showControlIndex)
    , mExtraIndices(std::move(extraIndices))
{
}

bool ImageInteract::IsEnabled(int32_t areaKind, const ParameterCurrentValueGetter& getter) const
{
    return IsShownByCheckbox(mShowControlIndex, areaKind, getter);
}

void ImageInteract::Draw(InteractResult& result, const ParameterCurrentValueGetter& getter,
                         const InteractDrawInfo& info, ui::Graphics& graphics)
{
    // The result is cleared first, so outside the control area the caller sees nothing handled.
    result.Clear();
    if (!InControlArea(info)) {
        return;
    }
    // The area is claimed even when no provider is available; in that case only the background is
    // drawn.
    result.mHandled = true;
    graphics.FillRect({info.mLeft, info.mTop, info.mWidth, info.mHeight},
                      *graphics.MakeBrush(graphics.GetStandardColor(kBackgroundColor)));
    const bool dark = IsDark(graphics.GetStandardColor(kBackgroundColor));
    if (ui::ContentProvider* provider = graphics.GetContentProvider()) {
        graphics.DrawImage({info.mLeft, info.mTop}, provider->GetImage(getter, mParameterIndex, dark));
    }
}

void ImageInteract::OnClick(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                            const ParameterValueSetter& /*setter*/, const InteractEventInfo& info,
                            int32_t /*clickCount*/)
{
    result.Clear();
    if (InControlArea(info) && IsInsideRect(info, info.mMouseX, info.mMouseY)) {
        result.mHandled = true;
        // No value is written through the setter. The parameter index is how the caller learns
        // which parameter the click belongs to.
        result.mParameterChanged = true;
        result.mParameterIndex = mParameterIndex;
    }
}

void ImageInteract::OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                                const ParameterValueSetter& /*setter*/, const InteractEventInfo& info)
{
    result.Clear();
    result.mHandled = InControlArea(info) && IsInsideRect(info, info.mMouseX, info.mMouseY);
}

void ImageInteract::OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                                const ParameterValueSetter& /*setter*/, const InteractEventInfo& info)
{
    result.Clear();
    result.mHandled = InControlArea(info);
}

void ImageInteract::OnDrag(InteractResult& result, const ParameterCurrentValueGetter& /*getter*/,
                           const ParameterValueSetter& /*setter*/, const InteractEventInfo& info)
{
    result.Clear();
    result.mHandled = InControlArea(info);
}

std::vector<int32_t> ImageInteract::GetParameterIndices() const
{
    // The interact's own parameter comes first, followed by the extra indices in the order given.
    std::vector<int32_t> indices{mParameterIndex};
    indices.insert(indices.end(), mExtraIndices.begin(), mExtraIndices.end());
    return indices;
}

ParameterInteractInfo MakeImageInteractFactory(int32_t showControlIndex, int32_t width, int32_t height,
                                               std::vector<int32_t> extraIndices)
{
    ParameterInteractInfo info;
    // The lambda owns its copy of extraIndices and copies it into each interact it builds. The
    // position it receives becomes the interact's parameter index.
    info.factory = [showControlIndex, extraIndices = std::move(extraIndices)](int32_t position) {
        return MakeOwningAs<InteractBase, ImageInteract>(position, showControlIndex, extraIndices);
    };
    info.width = width;
    info.height = height;
    info.drawsOnComposition = false;
    return info;
}

} // namespace ko
