#pragma once

#include <PluginBase/Render/ObjectWithName.h>

namespace ko::render {

// The back ends derive from it and hold the native pipeline.
class ComputePipelineState : public ObjectWithName {
public:
    using ObjectWithName::ObjectWithName;
};

} // namespace ko::render
