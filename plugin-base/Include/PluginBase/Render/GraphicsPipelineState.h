#pragma once

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>

#include <string>
#include <utility>

namespace ko::render {

// The back ends derive from it and hold the native pipeline.
class GraphicsPipelineState : public ObjectWithName {
public:
    GraphicsPipelineState(std::string name, const GraphicsPipelineStateDescription& description)
        : ObjectWithName(std::move(name))
        , mDescription(description)
    {
    }

    const GraphicsPipelineStateDescription mDescription;
};

} // namespace ko::render
