#pragma once

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>

#include <string>
#include <utility>

namespace ko::render {

// A GPU texture. Its state is changed only by the texture barriers of the encoders and by render passes.
class Texture : public ObjectWithName {
public:
    Texture(std::string name, MemoryType memoryType, const TextureDescription& description, TextureState initialState)
        : ObjectWithName(std::move(name))
        , mMemoryType(memoryType)
        , mDescription(description)
        , mCurrentState(initialState)
    {
    }

    // The layout that buffer copies of that mip level and slice use: the mip's width, height and
    // depth (each at least 1; depth 1 unless the texture is three-dimensional), and the row pitch
    // and total bytes as the back end lays them out.
    virtual Footprint GetFootprint(Subresource subresource) const = 0;

    const MemoryType mMemoryType;
    const TextureDescription mDescription;
    TextureState mCurrentState;
};

} // namespace ko::render
