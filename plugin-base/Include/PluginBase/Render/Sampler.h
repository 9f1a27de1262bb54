#pragma once

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>

#include <string>
#include <utility>

namespace ko::render {

// A sampler; back ends whose samplers exist only as descriptors use this class unchanged.
class Sampler : public ObjectWithName {
public:
    Sampler(std::string name, const SamplerDescription& description)
        : ObjectWithName(std::move(name))
        , mDescription(description)
    {
    }

    const SamplerDescription mDescription;
};

} // namespace ko::render
