#pragma once

#include <PluginBase/ClipsTextures.h>
#include <PluginBase/DrawInfo.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/InputClipRequest.h>
#include <PluginBase/OwningPtr.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace ko {

class ClipContentProvider;
class ParametersManagerBase;
class StateDump;

// The plug-in's own content of a PluginTexture request: (request, request position, frame
// position) -> image, or an empty pointer when the plug-in makes none.
using CustomInputContentFactory =
    std::function<OwningPtr<ImageInfo>(const InputClipRequest& request, int32_t requestIndex, int32_t frameIndex)>;

// The CPU images of the HostImages requests, by parameter index, one per frame in frame order; an
// empty request gets an empty list. Throws std::out_of_range for an index outside the parameter
// description; images made before a failure are released. A dump, when given, writes every image.
void GatherInputClips(GatheredClips& clips, ClipContentProvider& provider, const ParametersManagerBase& manager,
                      const std::vector<InputClipRequest>& requests, StateDump* dump = nullptr);

// Uploads the images of the HostTexture and PluginTexture requests into the clips' atlases and
// returns every such clip's textures by parameter index, the placeholder for empty ones. Throws
// std::out_of_range for an index outside the parameter description and ko::Exception (512) for a
// PluginTexture request the plug-in makes no image for; images made are released either way. A
// dump, when given, writes every image once it is uploaded.
void MakeInputTextures(std::unordered_map<int32_t, InputClipTexture>& textures, ClipsTextures& clipsTextures,
                       ClipContentProvider& provider, const CustomInputContentFactory& makeCustomContent,
                       const ParametersManagerBase& manager, const std::vector<InputClipRequest>& requests,
                       StateDump* dump = nullptr);

} // namespace ko
