#pragma once

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>

#include <string>
#include <utility>

namespace ko::render {

// The attachments a graphics encoder renders into. Back ends that need a native render pass derive from it.
class RenderPass : public ObjectWithName {
public:
    RenderPass(std::string name, const RenderPassDescription& description)
        : ObjectWithName(std::move(name))
        , mDescription(description)
    {
    }

    const RenderPassDescription mDescription;
};

} // namespace ko::render
