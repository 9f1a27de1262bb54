/*
 * Drives a draw with a graphics shader: it checks the attachments, moves resources into the states
 * the draw needs, builds or reuses the pipeline objects and records the draw on a graphics
 * encoder. Pipeline objects are cached on three levels. The first is a variant per set of shader
 * defines, holding the shader library and root signature; within it sits one render pass per
 * render pass key, and within that one pipeline state per settings key. Keys are text built mostly
 * from values that differ from their defaults, so equal settings give equal strings. Render target
 * and depth-stencil views are written only when the descriptor table cache hands out a new range.
 */
#include <PluginBase/RenderUtils/RenderShaderWrapperBase.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/GraphicsCommandEncoder.h>
#include <PluginBase/Render/GraphicsPipelineState.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/ShaderLibrary.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/RenderUtils/ResourceTransitions.h>

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ko {
namespace {

// Enumerations are written as their numbers, flags as true or false.
template <typename Value>
auto KeyValue(Value value)
{
    // A bool is passed on unchanged so it prints as true or false; any other value is cast to
    // int64_t, which lets scoped enumerations be formatted as numbers.
    if constexpr (std::is_same_v<Value, bool>) {
        return value;
    } else {
        return static_cast<int64_t>(value);
    }
}

// Adds "name=value" unless the value is the default.
template <typename Value>
void AddChanged(std::vector<std::string>& entries, std::string_view name, Value value, Value defaultValue)
{
    // Leaving defaults out keeps keys short, e.g. blendEnable=false adds nothing, while a
    // non-default srcBlend adds "srcBlend=" followed by its enumerator's number.
    if (value != defaultValue) {
        entries.push_back(fmt::format("{}={}", name, KeyValue(value)));
    }
}

std::string Join(const std::vector<std::string>& entries)
{
    // Entries are separated by ", ", and an empty list gives an empty string.
    return fmt::format("{}", fmt::join(entries, ", "));
}

// Appends an entry, separated from what is already there.
void AppendEntry(std::string& key, std::string_view entry)
{
    if (!key.empty()) {
        key += ", ";
    }
    key += entry;
}

std::string GetStencilFaceKey(const render::StencilFace& face)
{
    // Every field is written, defaults included, and each is followed by a comma, e.g.
    // "face=a,b,c,d," for four numbers, so the next part of the pipeline key can follow directly.
    return fmt::format("face={},{},{},{},", KeyValue(face.func), KeyValue(face.failOp), KeyValue(face.depthFailOp),
                       KeyValue(face.passOp));
}

std::string GetBlendKey(const render::GraphicsPipelineStateDescription& settings)
{
    std::vector<std::string> entries;
    AddChanged(entries, "blendEnable", settings.blendEnable, false);
    AddChanged(entries, "srcBlend", settings.srcBlend, render::BlendFactor::One);
    AddChanged(entries, "destBlend", settings.destBlend, render::BlendFactor::Zero);
    AddChanged(entries, "blendOp", settings.blendOp, render::BlendOp::Add);
    AddChanged(entries, "srcBlendAlpha", settings.srcBlendAlpha, render::BlendFactor::One);
    AddChanged(entries, "destBlendAlpha", settings.destBlendAlpha, render::BlendFactor::Zero);
    AddChanged(entries, "blendOpAlpha", settings.blendOpAlpha, render::BlendOp::Add);
    // Empty when nothing differs; otherwise e.g. "blend={blendEnable=true, srcBlend=N}", with no
    // leading separator because the stencil part before it ends with a comma.
    return entries.empty() ? std::string() : fmt::format("blend={{{}}}", Join(entries));
}

std::string GetRasterizerKey(const render::GraphicsPipelineStateDescription& settings)
{
    std::vector<std::string> entries;
    AddChanged(entries, "fillMode", settings.fillMode, render::FillMode::Solid);
    AddChanged(entries, "cullMode", settings.cullMode, render::CullMode::None);
    AddChanged(entries, "frontFace", settings.frontFace, render::FrontFace::Clockwise);
    // Unlike the blend part, each entry brings its own leading ", " and is not wrapped in braces.
    std::string key;
    for (const std::string& entry : entries) {
        key += ", " + entry;
    }
    return key;
}

std::string GetDepthKey(const render::GraphicsPipelineStateDescription& settings)
{
    std::vector<std::string> entries;
    AddChanged(entries, "depthEnable", settings.depthEnable, false);
    AddChanged(entries, "depthWriteEnable", settings.depthWriteEnable, false);
    AddChanged(entries, "depthFunc", settings.depthFunc, render::ComparisonFunc::None);
    // Starts with ", " so it can follow the rasterizer part; empty when all depth settings are at
    // their defaults.
    return entries.empty() ? std::string() : fmt::format(", depthStencil={{{}}}", Join(entries));
}

void CheckAttachmentTexture(const render::Texture* texture, std::string_view kind)
{
    if (!texture) {
        KO_FAIL("{} attachment was not set", kind);
    }
}

} // namespace

std::string GetAttachmentKey(render::Format format, render::LoadAction loadAction, render::TextureState initialState,
                             render::TextureState finalState)
{
    std::vector<std::string> entries;
    // An attachment with every field at its default yields an empty string, while one with only a
    // format set gives "format=N".
    AddChanged(entries, "format", format, render::Format::Unknown);
    AddChanged(entries, "loadAction", loadAction, render::LoadAction::DontCare);
    AddChanged(entries, "initialState", initialState, render::TextureState::Common);
    AddChanged(entries, "finalState", finalState, render::TextureState::UnorderedAccess);
    return Join(entries);
}

std::string GetRenderPassKey(const render::RenderPassDescription& description)
{
    std::string key;
    // Clamped so that a count larger than the array does not read past colorAttachments.
    const int32_t colorCount = std::min(description.colorAttachmentsCount, render::kMaxColorAttachments);
    for (int32_t index = 0; index < colorCount; ++index) {
        const render::RenderPassAttachment& color = description.colorAttachments[index];
        std::string text = GetAttachmentKey(color.format, color.loadAction, color.initialState, color.finalState);
        // An all-default attachment adds nothing, but the index in "colorN" keeps later
        // attachments distinct.
        if (text.empty()) {
            continue;
        }
        if (color.loadAction == render::LoadAction::Clear) {
            // The clear color only matters with a Clear load action, so it enters the key only
            // then.
            text += fmt::format(", clearColor=[{}]", fmt::join(color.clearColor, ", "));
        }
        AppendEntry(key, fmt::format("color{}={{{}}}", index, text));
    }
    // Skipped when the format is Unknown, the same value GetAttachmentKey treats as default.
    if (const render::RenderPassDepthAttachment& depth = description.depthAttachment;
        depth.format != render::Format::Unknown) {
        std::string text = GetAttachmentKey(depth.format, depth.loadAction, depth.initialState, depth.finalState);
        if (!text.empty()) {
            if (depth.loadAction == render::LoadAction::Clear) {
                text += fmt::format(", clearDepth={}", depth.clearDepth);
            }
            AppendEntry(key, fmt::format("depth={{{}}}", text));
        }
    }
    if (const render::RenderPassStencilAttachment& stencil = description.stencilAttachment;
        stencil.format != render::Format::Unknown) {
        std::string text =
            GetAttachmentKey(stencil.format, stencil.loadAction, stencil.initialState, stencil.finalState);
        if (!text.empty()) {
            if (stencil.loadAction == render::LoadAction::Clear) {
                // Cast to unsigned so the value is written as a number.
                text += fmt::format(", clearStencil={}", static_cast<unsigned>(stencil.clearStencil));
            }
            AppendEntry(key, fmt::format("stencil={{{}}}", text));
        }
    }
    std::vector<std::string> samples;
    // Sample settings come last as plain entries, e.g. sampleCount=4 appends "sampleCount=4" after
    // the attachments.
    AddChanged(samples, "sampleCount", description.sampleCount, 1);
    AddChanged(samples, "sampleQuality", description.sampleQuality, 0);
    for (const std::string& entry : samples) {
        AppendEntry(key, entry);
    }
    return key;
}

RenderShaderWrapperBase::RenderShaderWrapperBase(render::Device& device, std::string name)
    : ShaderWrapperBase(device, std::move(name))
{
}

int32_t RenderShaderWrapperBase::GetVertexStride() const
{
    // Zero unless overridden. The stride enters both the pipeline key and the pipeline state
    // description, so each distinct stride gets its own pipeline state.
    return 0;
}

RenderShaderWrapperBase::Pipeline
RenderShaderWrapperBase::GetPipeline(const render::RenderPassDescription& renderPassDescription)
{
    PipelineVariant& variant = GetPipelineVariant();
    RenderPassVariant& renderPassVariant = GetRenderPassVariant(variant, renderPassDescription);
    render::GraphicsPipelineState* pipelineState = GetPipelineState(variant, renderPassVariant);
    // The returned pointers stay owned by this wrapper's caches.
    return {variant.mRootSignature.get(), renderPassVariant.mRenderPass.get(), pipelineState};
}

std::string RenderShaderWrapperBase::GetPipelineKey() const
{
    const render::GraphicsPipelineStateDescription& settings = mPipelineSettings;
    // The stencil settings are always written, so the key never starts with a separator, and the
    // parts appended after it rely on its trailing comma.
    std::string key = fmt::format("stride={},stencil={},{},{},{},", GetVertexStride(), settings.stencilEnable,
                                  KeyValue(settings.stencilReadMask), KeyValue(settings.stencilWriteMask),
                                  KeyValue(settings.stencilRef));
    key += GetStencilFaceKey(settings.frontFaceStencil);
    key += GetStencilFaceKey(settings.backFaceStencil);
    key += GetBlendKey(settings);
    key += GetRasterizerKey(settings);
    key += GetDepthKey(settings);
    // TriangleList is the default and is left out.
    if (settings.primitiveTopology != render::PrimitiveTopology::TriangleList) {
        key += fmt::format(", primitiveTopology={}", KeyValue(settings.primitiveTopology));
    }
    return key;
}

void RenderShaderWrapperBase::TransitionAttachments(ResourceTransitions& transitions)
{
    // Color targets go to RenderTarget. Depth and stencil both go to DepthWrite, so a texture used
    // for both is asked for the same state twice.
    for (const Attachment& color : mColorAttachments) {
        CheckAttachmentTexture(color.texture, "Color");
        transitions.TransitionTexture(color.texture, render::TextureState::RenderTarget);
    }
    if (mDepthAttachment) {
        CheckAttachmentTexture(mDepthAttachment->texture, "Depth");
        transitions.TransitionTexture(mDepthAttachment->texture, render::TextureState::DepthWrite);
    }
    if (mStencilAttachment) {
        CheckAttachmentTexture(mStencilAttachment->texture, "Stencil");
        transitions.TransitionTexture(mStencilAttachment->texture, render::TextureState::DepthWrite);
    }
}

OwningPtr<render::GraphicsCommandEncoder>
RenderShaderWrapperBase::CreateGraphicsCommandEncoder(ResourceTransitions& transitions, bool bindPipeline)
{
    CheckAttachments();
    // CheckAttachments has made all color attachments the same size, so the first one gives the
    // encoder's width and height.
    const render::TextureDescription& size = mColorAttachments.front().texture->mDescription;
    // The render pass takes each texture's mCurrentState at this moment as its initial state, so
    // the order of transitions and this call matters.
    const Pipeline pipeline = GetPipeline(MakeRenderPassDescription());
    render::CommandList& commandList = transitions.GetCommandList();
    render::Device& device = GetDevice();

    std::vector<const render::ObjectWithName*> colorTextures;
    for (const Attachment& color : mColorAttachments) {
        colorTextures.push_back(color.texture);
    }
    const DescriptorTableCache::Table colorTable =
        GetDescriptorTable(commandList, DescriptorTableKind::RenderTarget, colorTextures);
    // Views are written only into a newly handed-out range; a cached range for the same textures
    // in the same order already holds them.
    if (!colorTable.fromCache) {
        for (std::size_t index = 0; index < mColorAttachments.size(); ++index) {
            device.CreateRenderTargetView(colorTable.range, static_cast<int32_t>(index),
                                          mColorAttachments[index].texture);
        }
    }
    // Depth and stencil each get their own single-entry table, and a missing attachment yields a
    // null range.
    const auto depthStencilTable = [&](const Attachment* attachment) -> render::DescriptorRange* {
        if (!attachment) {
            return nullptr;
        }
        const DescriptorTableCache::Table table =
            GetDescriptorTable(commandList, DescriptorTableKind::DepthStencil, {attachment->texture});
        if (!table.fromCache) {
            device.CreateDepthStencilView(table.range, 0, attachment->texture);
        }
        return table.range;
    };

    render::GraphicsCommandEncoderDescription description;
    description.mRenderPass = pipeline.renderPass;
    description.width = static_cast<uint32_t>(size.width);
    description.height = static_cast<uint32_t>(size.height);
    description.mColorAttachments = colorTable.range;
    description.mDepthAttachment = depthStencilTable(mDepthAttachment);
    description.mStencilAttachment = depthStencilTable(mStencilAttachment);
    OwningPtr<render::GraphicsCommandEncoder> encoder = commandList.CreateGraphicsCommandEncoder(description);
    // With bindPipeline false, the encoder comes back without root signature, pipeline state,
    // parameters or buffers set.
    if (bindPipeline) {
        BindPipeline(*encoder, pipeline);
    }
    encoder->SetViewport(mViewport);
    encoder->SetScissorRect(mScissorRect);
    return encoder;
}

void RenderShaderWrapperBase::Draw(ResourceTransitions& transitions, uint32_t firstVertex, uint32_t vertexCount)
{
    // Parameter usage is collected first and applied only after the vertex, index and attachment
    // transitions have been requested.
    ParametersUsing parametersUsing(transitions);
    CollectParametersUsing(parametersUsing);
    for (render::Buffer* buffer : {mVertexBuffer, mIndexBuffer}) {
        if (buffer) {
            // Vertex and index buffers are read at the vertex input stage.
            transitions.TransitionBuffer(buffer, render::BufferState::GenericRead, render::PipelineStage::VertexInput);
        }
    }
    TransitionAttachments(transitions);
    parametersUsing.Apply();

    OwningPtr<render::GraphicsCommandEncoder> encoder = CreateGraphicsCommandEncoder(transitions, true);
    encoder->Draw(firstVertex, vertexCount);
    encoder->EndEncoding();
}

RenderShaderWrapperBase::PipelineVariant& RenderShaderWrapperBase::GetPipelineVariant()
{
    // The defines pick the shader variant; on a miss the shaders are compiled and a root signature
    // is created and filled.
    const std::string key = GetDefinesKey();
    if (const auto found = mPipelineCache.find(key); found != mPipelineCache.end()) {
        return found->second;
    }
    // Made whole before it is stored, so that a failure anywhere is tried again by the next lookup.
    PipelineVariant variant;
    variant.mShaderLibrary = CreateShaderLibrary();
    variant.mVertexShader = variant.mShaderLibrary->GetShader(render::ShaderType::Vertex);
    variant.mPixelShader = variant.mShaderLibrary->GetShader(render::ShaderType::Pixel);
    variant.mRootSignature = GetDevice().CreateRootSignature(GetName() + "RootSignature");
    InitRootSignature(*variant.mRootSignature);
    return mPipelineCache.emplace(key, std::move(variant)).first->second;
}

RenderShaderWrapperBase::RenderPassVariant&
RenderShaderWrapperBase::GetRenderPassVariant(PipelineVariant& variant,
                                              const render::RenderPassDescription& renderPassDescription)
{
    // Descriptions that give the same key share one render pass, e.g. two with the same formats
    // and load actions but different textures.
    const std::string key = GetRenderPassKey(renderPassDescription);
    if (const auto found = variant.mRenderPassVariants.find(key); found != variant.mRenderPassVariants.end()) {
        return found->second;
    }
    RenderPassVariant renderPassVariant;
    renderPassVariant.mRenderPass = GetDevice().CreateRenderPass(GetName() + "RenderPass", renderPassDescription);
    return variant.mRenderPassVariants.emplace(key, std::move(renderPassVariant)).first->second;
}

render::GraphicsPipelineState* RenderShaderWrapperBase::GetPipelineState(const PipelineVariant& variant,
                                                                         RenderPassVariant& renderPassVariant)
{
    // The key is built from mPipelineSettings and GetVertexStride only.
    const std::string key = GetPipelineKey();
    auto& pipelineStates = renderPassVariant.mPipelineStates;
    if (const auto found = pipelineStates.find(key); found != pipelineStates.end()) {
        return found->second.get();
    }
    // A copy of the settings is completed with the input layout, shaders, root signature and
    // render pass of the current variants.
    render::GraphicsPipelineStateDescription description = mPipelineSettings;
    description.inputElements = mInputLayout;
    description.stride = GetVertexStride();
    description.mRootSignature = variant.mRootSignature.get();
    description.mVertexShader = variant.mVertexShader.get();
    description.mPixelShader = variant.mPixelShader.get();
    description.mRenderPass = renderPassVariant.mRenderPass.get();
    OwningPtr<render::GraphicsPipelineState> pipelineState =
        GetDevice().CreateGraphicsPipelineState(GetName() + "PipelineState", description);
    return pipelineStates.emplace(key, std::move(pipelineState)).first->second.get();
}

render::RenderPassDescription RenderShaderWrapperBase::MakeRenderPassDescription() const
{
    render::RenderPassDescription description;
    // Entries follow mColorAttachments order, so the index in the render pass key matches the
    // attachment index. CheckAttachments has bounded the count before CreateGraphicsCommandEncoder
    // calls this.
    description.colorAttachmentsCount = static_cast<int32_t>(mColorAttachments.size());
    for (std::size_t index = 0; index < mColorAttachments.size(); ++index) {
        const Attachment& color = mColorAttachments[index];
        render::RenderPassAttachment& slot = description.colorAttachments[index];
        slot.format = color.texture->mDescription.format;
        slot.loadAction = color.loadAction;
        slot.initialState = color.texture->mCurrentState;
        slot.finalState = color.finalState;
        // Clear values come from the texture's description and are set only for Clear, so other
        // load actions leave the defaults and keep the key unchanged.
        if (color.loadAction == render::LoadAction::Clear) {
            slot.clearColor = color.texture->mDescription.clearColor;
        }
    }
    if (mDepthAttachment) {
        const render::Texture& texture = *mDepthAttachment->texture;
        render::RenderPassDepthAttachment& slot = description.depthAttachment;
        slot.format = texture.mDescription.format;
        slot.loadAction = mDepthAttachment->loadAction;
        slot.initialState = texture.mCurrentState;
        slot.finalState = mDepthAttachment->finalState;
        if (slot.loadAction == render::LoadAction::Clear) {
            slot.clearDepth = texture.mDescription.clearDepth;
        }
    }
    if (mStencilAttachment) {
        const render::Texture& texture = *mStencilAttachment->texture;
        render::RenderPassStencilAttachment& slot = description.stencilAttachment;
        slot.format = texture.mDescription.format;
        slot.loadAction = mStencilAttachment->loadAction;
        slot.initialState = texture.mCurrentState;
        slot.finalState = mStencilAttachment->finalState;
        if (slot.loadAction == render::LoadAction::Clear) {
            slot.clearStencil = texture.mDescription.clearStencil;
        }
    }
    return description;
}

void RenderShaderWrapperBase::CheckAttachments() const
{
    // At least one color attachment is required, because the first one sizes the encoder.
    if (mColorAttachments.empty()) {
        KO_FAIL("Color attachment was not set");
    }
    if (mColorAttachments.size() > static_cast<std::size_t>(render::kMaxColorAttachments)) {
        KO_FAIL("{} color attachments were set, at most {} are supported", mColorAttachments.size(),
                render::kMaxColorAttachments);
    }
    for (const Attachment& color : mColorAttachments) {
        CheckAttachmentTexture(color.texture, "Color");
    }
    if (mDepthAttachment) {
        CheckAttachmentTexture(mDepthAttachment->texture, "Depth");
    }
    if (mStencilAttachment) {
        CheckAttachmentTexture(mStencilAttachment->texture, "Stencil");
    }
    // Only color attachments are compared; depth and stencil sizes are not checked here.
    const render::TextureDescription& first = mColorAttachments.front().texture->mDescription;
    for (const Attachment& color : mColorAttachments) {
        if (color.texture->mDescription.width != first.width || color.texture->mDescription.height != first.height) {
            KO_FAIL("Attachments are not of the same size");
        }
    }
}

void RenderShaderWrapperBase::BindPipeline(render::GraphicsCommandEncoder& encoder, const Pipeline& pipeline)
{
    encoder.SetRootSignature(pipeline.rootSignature);
    encoder.SetPipelineState(pipeline.pipelineState);
    SetParameters(encoder);
    // A vertex buffer is required only when an input layout is declared. It is bound at slot 0 and
    // spans from mVertexBufferOffset to the buffer's end.
    if (!mInputLayout.empty()) {
        if (!mVertexBuffer) {
            KO_FAIL("Vertex buffer was not set");
        }
        const uint64_t offset = static_cast<uint64_t>(mVertexBufferOffset);
        encoder.SetVertexBuffer(mVertexBuffer->GetVertexBufferView(offset, mVertexBuffer->mSize - offset,
                                                                   GetVertexStride()),
                                0);
    }
    if (mIndexBuffer) {
        const uint64_t offset = static_cast<uint64_t>(mIndexBufferOffset);
        // The view spans from mIndexBufferOffset to the buffer's end, e.g. offset 64 in a
        // 1024-byte buffer gives 960 bytes.
        encoder.SetIndexBuffer(mIndexBuffer->GetIndexBufferView(offset, mIndexBuffer->mSize - offset, mIndexFormat));
    }
}

} // namespace ko
