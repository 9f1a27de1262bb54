#pragma once

#include "Effect/EffectParameters.h"
#include "Effect/Vulkan/Scene.h"

#include <PluginBase/DrawInfo.h>
#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/FormatPipelineCache.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace ko::render {
class Buffer;
class CommandList;
class DescriptorRange;
class Device;
class RootSignature;
class Shader;
class ShaderLibrary;
class Texture;
} // namespace ko::render

namespace ko::test {

// Uploads the scene's layers as the clip textures of the source (index 0) and occlusion (index 6)
// parameters of the calling thread's device context; an empty occlusion layer gets the placeholder.
std::unordered_map<int32_t, InputClipTexture> UploadScene(render::Device& device, const Scene& scene);

// Renders scenes through the effect's frame recorder on a device whose calling thread holds a device
// context: uploads the layers as clip textures, records the tile, converts it from premultiplied
// alpha with the framework's conversion pass and reads it back.
class EffectRenderer {
public:
    explicit EffectRenderer(render::Device& device);
    ~EffectRenderer();
    EffectRenderer(const EffectRenderer&) = delete;
    EffectRenderer& operator=(const EffectRenderer&) = delete;

    // The whole output of the scene's source size in one tile, or in tiles of at most tileSize.
    Picture Render(const Scene& scene, const EffectParameters& parameters, int32_t tileSize = 0);

private:
    Picture RenderTile(const DrawInfo& drawInfo);
    void RecordConversion(render::CommandList& list, render::Texture& source, render::Texture& target,
                          int32_t width, int32_t height);

    render::Device& mDevice;
    OwningPtr<render::ShaderLibrary> mLibrary;
    OwningPtr<render::Shader> mVertexShader;
    OwningPtr<render::Shader> mPixelShader;
    OwningPtr<render::RootSignature> mRootSignature;
    std::unique_ptr<render::FormatPipelineCache> mPipelines;
    OwningPtr<render::Buffer> mConstants;
    OwningPtr<render::DescriptorRange> mSourceRange;
    OwningPtr<render::DescriptorRange> mTargetRange;
};

} // namespace ko::test
