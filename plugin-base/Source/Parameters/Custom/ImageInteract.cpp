#include <PluginBase/Parameters/Custom/ImageInteract.h>

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterDescription.h>

#include <utility>

namespace ko {

ImageInteract::ImageInteract(int32_t position, int32_t showControlIndex, std::vector<int32_t> masterIndexes)
    : mPosition(position)
    , mShowControlIndex(showControlIndex)
    , mMasterIndexes(std::move(masterIndexes))
{
}

bool ImageInteract::IsEnabled(const ParameterCurrentValueGetter& getter) const
{
    if (mShowControlIndex == -1) {
        return true;
    }
    const ParameterDescription& show = getter.GetDescription(mShowControlIndex);
    if (show.hostIndex == -1) {
        return true;
    }
    return show.controlType == ParameterControlType::Checkbox && getter.GetBool(mShowControlIndex);
}

std::vector<int32_t> ImageInteract::GetDependentParameters() const
{
    std::vector<int32_t> positions{mPosition};
    positions.insert(positions.end(), mMasterIndexes.begin(), mMasterIndexes.end());
    return positions;
}

ParameterInteractInfo MakeImageInteractFactory(int32_t showControlIndex, int32_t width, int32_t height,
                                               std::vector<int32_t> masterIndexes)
{
    ParameterInteractInfo info;
    info.factory = [showControlIndex, masterIndexes = std::move(masterIndexes)](int32_t position) {
        return MakeOwningAs<InteractBase, ImageInteract>(position, showControlIndex, masterIndexes);
    };
    info.width = width;
    info.height = height;
    info.drawsOnComposition = false;
    return info;
}

} // namespace ko
