#pragma once

#include "Effect/EffectParameters.h"

#include <PluginBase/DrawInfo.h>
#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/FormatPipelineCache.h>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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

// An RGBA float picture, rows top-down; also the form of the scenes' layers (straight alpha).
struct Picture {
    Picture() = default;
    Picture(int32_t width, int32_t height, glm::vec4 fill = glm::vec4(0.0f));

    glm::vec4& At(int32_t x, int32_t y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    const glm::vec4& At(int32_t x, int32_t y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }

    // Pixels whose centre lies within radius of centre take the colour.
    void FillDisk(glm::vec2 centre, float radius, glm::vec4 color);
    // Pixels x0 <= x < x1, y0 <= y < y1.
    void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, glm::vec4 color);

    int32_t width = 0;
    int32_t height = 0;
    std::vector<glm::vec4> pixels;
};

// The input layers of one render: the source, and the occlusion layer when it has pixels.
struct Scene {
    Picture source;
    Picture occlusion;
    glm::ivec2 sourceOrigin{0}; // the source image's position in the layer
};

// Writes the picture, clamped to 8 bits, as <build>/tests/EffectRenders/<name>.png.
void WritePng(const Picture& picture, const std::string& name);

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
