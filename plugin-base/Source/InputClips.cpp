/*
 * Turns the input clip requests into what a render consumes. GatherInputClips collects image
 * records per clip for requests that want host images, and MakeInputTextures builds atlas textures
 * for requests that want host or plugin textures. Both skip requests of other kinds, check each
 * clip index against the parameter descriptions, and pass every image made to the optional state
 * dump. MakeInputTextures makes all images first, then updates the clip atlases, and finally
 * fetches the textures for the present and empty clips together.
 */
#include <PluginBase/InputClips.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ClipContentProvider.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/StateDump.h>

namespace ko {
namespace {

// Clip textures are float atlases clamped at the image's edges.
constexpr ClipAtlasOptions kAtlasOptions{render::Format::RGBA32Float, 1};

// at() throws std::out_of_range for a clip index outside the descriptions, so calling this only
// for its check rejects a bad index before any content is made.
const ParameterDescription& GetClipDescription(const ParametersManagerBase& manager, int32_t index)
{
    return manager.GetDescriptions().at(static_cast<std::size_t>(index));
}

int32_t FrameCount(const InputClipRequest& request)
{
    return static_cast<int32_t>(request.mFrames.size());
}

// An image made for a texture, kept with its request position and frame until every image has been
// made.
struct MadeImage {
    int32_t mRequestIndex;
    int32_t mFrameIndex;
    OwningPtr<ImageInfo> mImage;
};

OwningPtr<ImageInfo> MakeTextureContent(const InputClipRequest& request, int32_t requestIndex, int32_t frameIndex,
                                        ClipContentProvider& provider,
                                        const CustomInputContentFactory& makeCustomContent)
{
    // Host textures come from the content provider. Plugin textures come from the plugin's
    // factory, and a missing factory and a null result both fail with the clip and frame named.
    if (request.mResultClipType == ResultClipType::HostTexture) {
        return provider.MakeContent(request, requestIndex, frameIndex);
    }
    OwningPtr<ImageInfo> image = makeCustomContent ? makeCustomContent(request, requestIndex, frameIndex) : nullptr;
    if (!image) {
        KO_FAIL("The plugin made no content for input clip {} frame {}", request.mIndex, frameIndex);
    }
    return image;
}

} // namespace

void GatherInputClips(GatheredClips& clips, ClipContentProvider& provider, const ParametersManagerBase& manager,
                      const std::vector<InputClipRequest>& requests, StateDump* dump)
{
    for (std::size_t position = 0; position < requests.size(); ++position) {
        const InputClipRequest& request = requests[position];
        if (request.mResultClipType != ResultClipType::HostImages) {
            continue;
        }
        // Taken before the empty check, so an empty clip still gets an entry in clips, with no
        // images.
        std::vector<OwningPtr<ImageInfo>>& images = clips[request.mIndex];
        if (request.mEmpty) {
            continue;
        }
        GetClipDescription(manager, request.mIndex);
        for (int32_t frame = 0; frame < FrameCount(request); ++frame) {
            // The provider is given the request's position in the list, not its clip index.
            OwningPtr<ImageInfo> image = provider.MakeContent(request, static_cast<int32_t>(position), frame);
            if (dump) {
                dump->DumpInput(request, frame, *image);
            }
            images.push_back(std::move(image));
        }
    }
}

void MakeInputTextures(std::unordered_map<int32_t, InputClipTexture>& textures, ClipsTextures& clipsTextures,
                       ClipContentProvider& provider, const CustomInputContentFactory& makeCustomContent,
                       const ParametersManagerBase& manager, const std::vector<InputClipRequest>& requests,
                       StateDump* dump)
{
    std::vector<int32_t> present;
    std::vector<int32_t> empty;
    std::vector<MadeImage> made;
    for (std::size_t position = 0; position < requests.size(); ++position) {
        const InputClipRequest& request = requests[position];
        if (request.mResultClipType != ResultClipType::HostTexture &&
            request.mResultClipType != ResultClipType::PluginTexture) {
            continue;
        }
        // An empty clip gets no content, but it is still handed to GetTextures so that the result
        // covers it.
        if (request.mEmpty) {
            empty.push_back(request.mIndex);
            continue;
        }
        GetClipDescription(manager, request.mIndex);
        present.push_back(request.mIndex);
        const auto requestIndex = static_cast<int32_t>(position);
        for (int32_t frame = 0; frame < FrameCount(request); ++frame) {
            made.push_back({requestIndex, frame,
                            MakeTextureContent(request, requestIndex, frame, provider, makeCustomContent)});
        }
    }
    // Every image stays owned by made until the function returns, so each one serves both the
    // atlas update and the dump.
    for (const MadeImage& entry : made) {
        const InputClipRequest& request = requests[static_cast<std::size_t>(entry.mRequestIndex)];
        const ParameterDescription& description = GetClipDescription(manager, request.mIndex);
        // The atlas is named "Clip" followed by the clip's full name: a clip named Layer gives
        // "ClipLayer". Each frame goes in at its index out of the request's frame count.
        clipsTextures.Update(request.mIndex, "Clip" + description.fullName, entry.mFrameIndex, FrameCount(request),
                             *entry.mImage, kAtlasOptions);
        if (dump) {
            dump->DumpInput(request, entry.mFrameIndex, *entry.mImage);
        }
    }
    textures = clipsTextures.GetTextures(present, empty, kAtlasOptions.mFormat);
}

} // namespace ko
