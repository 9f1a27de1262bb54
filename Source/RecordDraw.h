#pragma once

#include <PluginBase/DrawInfo.h>
#include <PluginBase/OwningPtr.h>

namespace ko::render {
class CommandList;
class Device;
class Texture;
} // namespace ko::render

// Records every pass that lights one output tile (seeds, jump flood, cascades from the top level
// down, composite into destination) into a new command list of the calling thread's device context,
// left in listOut. The passes and working textures are kept per device context and made again only
// when their sizes change. Throws when the thread has no device context or the draw lacks a pack or
// the source or occlusion texture.
void RecordDraw(ko::OwningPtr<ko::render::CommandList>& listOut, ko::render::Device& device,
                const ko::DrawInfo& drawInfo, ko::render::Texture* destination);
