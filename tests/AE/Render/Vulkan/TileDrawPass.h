#pragma once

#include <PluginBase/DrawInfo.h>
#include <PluginBase/OwningPtr.h>
#include <PluginBase/RenderUtils/ComputeShaderWrapperBase.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>

#include <glm/vec2.hpp>

#include <cstdint>
#include <set>
#include <string>

namespace ko::render {
class CommandList;
class Device;
class Render;
class Texture;
} // namespace ko::render

namespace ko::test {

// The render plug-in's drawing of one tile (Shaders/TileDraw.hlsl): the source layer where it lies,
// a pattern of the pixel position elsewhere, written premultiplied into the target.
class TileDrawPass : public ComputeShaderWrapperBase {
public:
    struct Constants {
        glm::ivec2 pivot{0};
        glm::ivec2 size{0};
        glm::ivec2 clipOrigin{0};
        glm::ivec2 clipSize{0};
        glm::ivec2 contentOffset{0};
        int32_t subpixels = 1;
        int32_t unused = 0;
    };

    explicit TileDrawPass(render::Device& device);

    std::set<std::string> GetDefines() const override { return {}; }
    void InitRootSignature(render::RootSignature& rootSignature) override;
    void CollectParametersUsing(ParametersUsing& parametersUsing) override;
    void SetParameters(render::GraphicsAndComputeCommandEncoderBase& encoder) override;

    void Set(const Constants& constants, render::Texture* clip, render::Texture* target);

private:
    DynamicConstantsBufferBase mConstantsBuffer;
    Constants mConstants;
    render::Texture* mClip = nullptr;
    render::Texture* mTarget = nullptr;
};

// Registers the pass's shader "TestTileDraw" with render.
void RegisterTileDrawShader(render::Render& render);

// Records the tile of drawInfo into a new command list of the calling thread's context, with the
// pass kept in the context's device cache. The source layer is the input texture of position 0.
void DrawTestTile(OwningPtr<render::CommandList>& listOut, render::Device& device, const DrawInfo& drawInfo,
                  render::Texture& target);

} // namespace ko::test
