#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/RenderUtils/ShaderWrapperBase.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ko::render {
class GraphicsCommandEncoder;
class GraphicsPipelineState;
class RenderPass;
class Shader;
} // namespace ko::render

namespace ko {

// The key of one attachment of a render-pass description: only the fields that differ from their
// defaults (format 0, load action 0, initial state 0, final state UnorderedAccess), e.g.
// "format=13, loadAction=2"; empty when all are at their defaults.
std::string GetAttachmentKey(render::Format format, render::LoadAction loadAction, render::TextureState initialState,
                             render::TextureState finalState);
// The key of a render-pass description, e.g. "color0={format=13, loadAction=2, clearColor=[0, 0, 0, 1]}";
// empty for a description without attachments, with one sample and quality 0.
std::string GetRenderPassKey(const render::RenderPassDescription& description);

// The base of a graphics pass: vertex and pixel shader, attachments, vertex and index buffer,
// viewport, scissor rectangle and fixed-function settings. Pipeline objects are made on first use
// per defines key, render-pass key and pipeline key, and kept until the pass is destroyed.
class RenderShaderWrapperBase : public ShaderWrapperBase {
public:
    struct Attachment {
        render::Texture* texture = nullptr; // not owned
        render::LoadAction loadAction = render::LoadAction::DontCare;
        render::TextureState finalState = render::TextureState::UnorderedAccess; // left by the render pass
    };

    // Pointers into the pass's caches.
    struct Pipeline {
        render::RootSignature* rootSignature;
        render::RenderPass* renderPass;
        render::GraphicsPipelineState* pipelineState;
    };

    RenderShaderWrapperBase(render::Device& device, std::string name);

    // Bytes per vertex of the bound vertex buffer; 0 for a pass that makes its vertices in the shader.
    virtual int32_t GetVertexStride() const;

    // The pipeline objects for the current defines and settings and that render pass.
    Pipeline GetPipeline(const render::RenderPassDescription& renderPassDescription);
    // The key of the fixed-function settings and the vertex stride; the input layout is not part of it.
    std::string GetPipelineKey() const;

    // Brings the colour attachments into RenderTarget and the depth and stencil attachments into
    // DepthWrite.
    void TransitionAttachments(ResourceTransitions& transitions);
    // Opens a graphics encoder on the transitions' command list over the attachments, with viewport
    // and scissor set; with bindPipeline also root signature, pipeline state, parameters and buffers.
    // The caller ends it.
    OwningPtr<render::GraphicsCommandEncoder> CreateGraphicsCommandEncoder(ResourceTransitions& transitions,
                                                                           bool bindPipeline);
    // Transitions everything the pass uses, then records one draw of one instance.
    void Draw(ResourceTransitions& transitions, uint32_t firstVertex, uint32_t vertexCount);

    std::vector<render::InputElement> mInputLayout; // empty when the shader makes its vertices
    // Fixed-function settings; its input elements, stride, shaders, root signature and render pass
    // are filled in per pipeline and never read from here.
    render::GraphicsPipelineStateDescription mPipelineSettings;
    render::Viewport mViewport;
    render::ScissorRect mScissorRect;
    std::vector<Attachment> mColorAttachments; // at most kMaxColorAttachments
    // Kept alive by the caller while set.
    const Attachment* mDepthAttachment = nullptr;
    const Attachment* mStencilAttachment = nullptr;
    int32_t mVertexBufferOffset = 0; // bytes
    render::Buffer* mVertexBuffer = nullptr;
    int32_t mIndexBufferOffset = 0; // bytes
    render::Buffer* mIndexBuffer = nullptr;
    render::IndexFormat mIndexFormat = render::IndexFormat::Uint32;

private:
    // Pipeline states are released before the render pass they were made for.
    struct RenderPassVariant {
        OwningPtr<render::RenderPass> mRenderPass;
        std::unordered_map<std::string, OwningPtr<render::GraphicsPipelineState>> mPipelineStates;
    };
    // One per defines key; the render-pass variants are released before the shaders and root signature.
    struct PipelineVariant {
        OwningPtr<render::ShaderLibrary> mShaderLibrary;
        OwningPtr<render::Shader> mVertexShader;
        OwningPtr<render::Shader> mPixelShader;
        OwningPtr<render::RootSignature> mRootSignature;
        std::unordered_map<std::string, RenderPassVariant> mRenderPassVariants;
    };

    PipelineVariant& GetPipelineVariant();
    RenderPassVariant& GetRenderPassVariant(PipelineVariant& variant,
                                            const render::RenderPassDescription& renderPassDescription);
    render::GraphicsPipelineState* GetPipelineState(const PipelineVariant& variant,
                                                    RenderPassVariant& renderPassVariant);
    // The render pass over the attachments as they are now.
    render::RenderPassDescription MakeRenderPassDescription() const;
    void CheckAttachments() const;
    void BindPipeline(render::GraphicsCommandEncoder& encoder, const Pipeline& pipeline);

    std::unordered_map<std::string, PipelineVariant> mPipelineCache;
};

} // namespace ko
