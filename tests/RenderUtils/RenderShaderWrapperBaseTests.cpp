/*
 * Tests RenderShaderWrapperBase through QuadPass, a subclass with one root constant buffer, one
 * sampler table and four texture tables. The two ShaderWrapperKeysTest cases check the string keys
 * built from pipeline settings and render pass descriptions. The fixture cases read the fake
 * device's creation log through NewCalls to see which objects each GetPipeline call makes. They
 * also read the recorded command list to check the barriers, bindings and draw that Draw emits,
 * and the checks it makes before opening any encoder. The shader variants come from the "TestDraw"
 * data that TestRender embeds.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/GraphicsAndComputeCommandEncoderBase.h>
#include <PluginBase/Render/GraphicsCommandEncoder.h>
#include <PluginBase/Render/GraphicsPipelineState.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/RenderUtils/RenderShaderWrapperBase.h>
#include <PluginBase/RenderUtils/ResourceTransitions.h>

#include "Render/Fake/FakeResources.h"
#include "RenderUtils/RenderUtilsFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ko {
namespace {

using namespace render;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;
using Pipeline = RenderShaderWrapperBase::Pipeline;

// Record written to the dynamic constants buffer by each SetParameters; the tests check only where
// it lands in the buffer, never its contents.
struct QuadConstants {
    std::array<float, 4> mTint{};
    uint32_t mFlags = 0;
};

// A graphics pass with a constant buffer at b0, then one-range tables for a sampler and four textures.
class QuadPass : public RenderShaderWrapperBase {
public:
    // Each name serves as the debug name SetSources gives a texture and as the parameter name that
    // UseTexture and SetTexture report. Entry i binds to shader register and root parameter i + 2,
    // so "Cascade" at index 3 goes to parameter 5. A null texture is reported by this name, as in
    // "Root parameter Field was not set".
    static constexpr std::array<const char*, 4> kTextureNames{"Source", "Occlusion", "Field", "Cascade"};

    // The constants buffer's first Draw binds at offset 0 and the next one at offset 512, one step
    // of the 512 passed here.
    explicit QuadPass(Device& device)
        : RenderShaderWrapperBase(device, "TestDraw")
        , mConstants(device, "TestDrawConstants", 512, 16)
    {
    }

    // An empty set selects the Plain variant and {"KO_MSAA"} selects the Msaa one. A define with
    // no embedded variant makes GetPipeline throw. Any change rebuilds all four objects, root
    // signature included.
    std::set<std::string> GetDefines() const override { return mDefines; }
    // The stride reported here replaces mPipelineSettings.stride in the built pipeline state (12
    // wins over 99). It also opens the pipeline key as "stride=N".
    int32_t GetVertexStride() const override { return mStride; }

    // Builds six root parameters. Parameter 0 is a constant buffer view, parameter 1 is a sampler
    // table at register 1, and parameters 2 to 5 are texture tables at registers 2 to 5, which is
    // the layout the fixture tests read back from FakeRootSignature.
    void InitRootSignature(RootSignature& rootSignature) override
    {
        // Counts how often the base builds a root signature. The tests expect one call per define
        // set, however often GetPipeline runs.
        ++mInitCount;
        rootSignature.AddRootConstantBufferView(0, ShaderVisibility::All);
        rootSignature.AddDescriptorTable(DescriptorRangeType::Sampler, 1, 1, 1, ShaderVisibility::Pixel);
        // The constant buffer and sampler take root parameters 0 and 1, so each texture's register
        // equals its root parameter index.
        for (uint32_t shaderRegister = 2; shaderRegister < 6; ++shaderRegister) {
            rootSignature.AddDescriptorTable(DescriptorRangeType::TextureShaderResource, shaderRegister,
                                             shaderRegister, 1, ShaderVisibility::Pixel);
        }
    }

    // Reports every texture as read by the pixel stage. Draw turns each report into a barrier to
    // state 3 for any texture not already there, which is why Occlusion, already a shader
    // resource, gets no barrier in the Draw test.
    void CollectParametersUsing(ParametersUsing& parametersUsing) override
    {
        for (std::size_t index = 0; index < mTextures.size(); ++index) {
            UseTexture(parametersUsing, kTextureNames[index], mTextures[index], ShaderType::Pixel);
        }
    }

    // Binds in root parameter order, matching the command log: constants at 0, the sampler table
    // at 1, then the four texture tables at 2 to 5.
    void SetParameters(GraphicsAndComputeCommandEncoderBase& encoder) override
    {
        SetRootConstants(encoder, mConstants, 0, mConstantsRecord);
        SetSampler(encoder, 1, mSampler);
        for (std::size_t index = 0; index < mTextures.size(); ++index) {
            // The offset of 2 skips the constant buffer and sampler parameters, so Source lands at
            // 2 and Cascade at 5.
            SetTexture(encoder, kTextureNames[index], static_cast<int32_t>(index) + 2, mTextures[index]);
        }
    }

    // Empty by default, which picks the Plain variant.
    std::set<std::string> mDefines;
    // Zero by default, hence "stride=0" in the default pipeline key.
    int32_t mStride = 0;
    int mInitCount = 0;
    DynamicConstantsBufferBase mConstants;
    QuadConstants mConstantsRecord;
    SamplerDescription mSampler;
    // All null until SetSources fills them. Draw throws on the first null entry, naming its
    // parameter.
    std::array<Texture*, 4> mTextures{};
};

// Adds a QuadPass, a ResourceTransitions that records into the fixture's list, and a cursor into
// the device's call log.
class RenderShaderWrapperBaseTest : public test::RenderUtilsTest {
protected:
    // The factory calls since the last call of this.
    std::vector<std::string> NewCalls()
    {
        // Copies the log from the cursor to its end and then moves the cursor, so each call
        // reports only what was created since the previous one.
        std::vector<std::string> calls(device.Calls().begin() + static_cast<std::ptrdiff_t>(seenCalls),
                                       device.Calls().end());
        seenCalls = device.Calls().size();
        return calls;
    }

    // Makes the four source textures in one state. Common forces Draw to transition each of them,
    // while ShaderResource leaves nothing to transition.
    void SetSources(TextureState state)
    {
        for (std::size_t index = 0; index < pass.mTextures.size(); ++index) {
            pass.mTextures[index] = MakeTexture(QuadPass::kTextureNames[index], state);
        }
    }

    // Only the first color format is set and every other field keeps its default. Two calls with
    // the same format therefore give the same render pass key, and a different format gives a new
    // one.
    static RenderPassDescription OneTarget(Format format)
    {
        RenderPassDescription description;
        description.colorAttachmentsCount = 1;
        description.colorAttachments[0].format = format;
        return description;
    }

    // Declared before seenCalls, so the creations made while building the pass and its constants
    // buffer are already counted and never show up in NewCalls.
    QuadPass pass{device};
    ResourceTransitions transitions{*list};
    std::size_t seenCalls = device.Calls().size();
};

// The key always carries a fixed prefix of stride, stencil enable, read mask, write mask,
// reference, and both face stencil quadruples in brace order. It appends any other setting only
// when it differs from its default, so a stencil-only change alters just the prefix, as the last
// case shows.
TEST(ShaderWrapperKeysTest, PipelineKeyNamesTheSettingsThatDifferFromTheirDefaults)
{
    const std::string defaults = "stride=0,stencil=false,255,255,0,face=8,0,0,0,face=8,0,0,0,";
    using Change = std::function<void(GraphicsPipelineStateDescription&)>;
    const std::vector<std::pair<Change, std::string>> cases{
        {[](auto&) {}, defaults},
        {[](auto& s) { s.cullMode = CullMode::Back; }, defaults + ", cullMode=2"},
        {[](auto& s) {
             s.blendEnable = true;
             s.srcBlend = BlendFactor::SrcAlpha;
         },
         defaults + "blend={blendEnable=true, srcBlend=4}"},
        {[](auto& s) {
             s.destBlend = BlendFactor::InvSrcAlpha;
             s.blendOpAlpha = BlendOp::Max;
             s.fillMode = FillMode::Wireframe;
             s.frontFace = FrontFace::CounterClockwise;
             s.depthFunc = ComparisonFunc::Less;
             s.primitiveTopology = PrimitiveTopology::PointList;
         },
         defaults + "blend={destBlend=5, blendOpAlpha=4}, fillMode=1, frontFace=1, depthStencil={depthFunc=2}, "
                    "primitiveTopology=1"},
        {[](auto& s) {
             s.depthEnable = true;
             s.depthWriteEnable = true;
             s.depthFunc = ComparisonFunc::LessEqual;
         },
         defaults + ", depthStencil={depthEnable=true, depthWriteEnable=true, depthFunc=4}"},
        {[](auto& s) {
             s.stencilEnable = true;
             s.stencilReadMask = 15;
             s.stencilWriteMask = 240;
             s.stencilRef = 7;
             s.frontFaceStencil = {ComparisonFunc::Equal, StencilOp::Zero, StencilOp::Replace, StencilOp::Incr};
             s.backFaceStencil.failOp = StencilOp::Invert;
         },
         "stride=0,stencil=true,15,240,7,face=3,1,2,6,face=8,5,0,0,"},
    };
    test::TestRender render;
    QuadPass pass(render.GetDevice());
    for (const auto& [change, key] : cases) {
        // Reset before each case so that changes from earlier cases don't accumulate.
        pass.mPipelineSettings = {};
        change(pass.mPipelineSettings);
        EXPECT_EQ(pass.GetPipelineKey(), key);
    }
    // "stride=0" is eight characters, so substr(8) keeps the rest of the default key after the new
    // "stride=20".
    pass.mPipelineSettings = {};
    pass.mStride = 20;
    pass.mInputLayout = {{"POSITION", 0, Format::RG32Float, 0, 0, -1}};
    EXPECT_EQ(pass.GetPipelineKey(), "stride=20" + defaults.substr(8)) << "the input layout is not part of the key";
}

// An empty key means a default description. Only changed fields are listed. Color slots beyond
// colorAttachmentsCount are not listed, and neither is any attachment whose format is Unknown. A
// clear value appears only with LoadAction::Clear: the 0.5 clear color under Load is dropped.
TEST(ShaderWrapperKeysTest, RenderPassKeyNamesTheAttachmentsThatDifferFromTheirDefaults)
{
    using Change = std::function<void(RenderPassDescription&)>;
    const std::vector<std::pair<Change, std::string>> cases{
        {[](auto&) {}, ""},
        {[](auto& d) {
             d.colorAttachmentsCount = 1;
             d.colorAttachments[0] = {Format::RGBA8Unorm, LoadAction::Clear, TextureState::RenderTarget,
                                      TextureState::UnorderedAccess, {0.0, 0.0, 0.0, 1.0}};
         },
         "color0={format=13, loadAction=2, initialState=4, clearColor=[0, 0, 0, 1]}"},
        {[](auto& d) {
             d.colorAttachmentsCount = 3;
             d.colorAttachments[0] = {Format::RGBA8Unorm, LoadAction::Load, TextureState::Common,
                                      TextureState::UnorderedAccess, {0.5, 0.5, 0.5, 0.5}};
             d.colorAttachments[2] = {Format::RGBA16Float, LoadAction::Clear, TextureState::Common,
                                      TextureState::ShaderResource, {0.5, 0.25, 1e-3, 1.0}};
         },
         "color0={format=13, loadAction=1}, color2={format=5, loadAction=2, finalState=3, "
         "clearColor=[0.5, 0.25, 0.001, 1]}"},
        {[](auto& d) {
             d.colorAttachments[0].format = Format::RGBA8Unorm;
             d.depthAttachment = {Format::Unknown, LoadAction::Clear, TextureState::DepthWrite,
                                  TextureState::DepthRead, 1.0};
         },
         ""},
        {[](auto& d) { d.depthAttachment.format = Format::D32Float; }, "depth={format=23, finalState=5}"},
        {[](auto& d) {
             d.depthAttachment = {Format::D32Float, LoadAction::Clear, TextureState::Common,
                                  TextureState::UnorderedAccess, 0.75};
             d.stencilAttachment = {Format::D24UnormS8Uint, LoadAction::Clear, TextureState::DepthWrite,
                                    TextureState::UnorderedAccess, 200};
             d.sampleCount = 4;
             d.sampleQuality = 1;
         },
         "depth={format=23, loadAction=2, clearDepth=0.75}, stencil={format=27, loadAction=2, initialState=5, "
         "clearStencil=200}, sampleCount=4, sampleQuality=1"},
        {[](auto& d) { d.sampleQuality = 2; }, "sampleQuality=2"},
    };
    for (const auto& [change, key] : cases) {
        RenderPassDescription description;
        change(description);
        EXPECT_EQ(GetRenderPassKey(description), key);
    }
    // These four values are the attachment key's baseline, so they give an empty string.
    EXPECT_EQ(GetAttachmentKey(Format::Unknown, LoadAction::DontCare, TextureState::Common,
                               TextureState::UnorderedAccess),
              "");
    EXPECT_EQ(GetAttachmentKey(Format::R32Float, LoadAction::Load, TextureState::CopyDest, TextureState::Present),
              "format=24, loadAction=1, initialState=7, finalState=12");
}

// The first call creates the shader library, root signature, render pass and pipeline state in
// that order, each named after "TestDraw". An identical second call creates nothing and returns
// the same three objects.
TEST_F(RenderShaderWrapperBaseTest, PipelineObjectsAreMadeOnceAndNamedAfterThePass)
{
    const Pipeline first = pass.GetPipeline(OneTarget(Format::RGBA8Unorm));
    EXPECT_THAT(NewCalls(), ElementsAre("CreateShaderLibraryFromEmbeddedData TestDraw",
                                        "CreateRootSignature TestDrawRootSignature",
                                        "CreateRenderPass TestDrawRenderPass",
                                        "CreateGraphicsPipelineState TestDrawPipelineState"));
    const Pipeline again = pass.GetPipeline(OneTarget(Format::RGBA8Unorm));
    EXPECT_THAT(NewCalls(), IsEmpty());
    EXPECT_EQ(again.rootSignature, first.rootSignature);
    EXPECT_EQ(again.renderPass, first.renderPass);
    EXPECT_EQ(again.pipelineState, first.pipelineState);
    EXPECT_EQ(pass.mInitCount, 1);

    // The fake root signature records the parameters that InitRootSignature added, so the checks
    // here mirror that layout.
    const auto& parameters = dynamic_cast<test::FakeRootSignature&>(*first.rootSignature).mParameters;
    ASSERT_EQ(parameters.size(), 6u);
    EXPECT_EQ(parameters[0].mKind, test::FakeRootParameter::Kind::ConstantBufferView);
    EXPECT_EQ(parameters[1].mRanges[0].type, DescriptorRangeType::Sampler);
    EXPECT_EQ(parameters[5].mRanges[0].baseRegister, 5u);
    EXPECT_TRUE(parameters[5].mRanges[0].hasBinding);

    // The input layout is not part of any key, so changing it neither rebuilds nor returns a
    // different pipeline state.
    pass.mInputLayout = {{"POSITION", 0, Format::RG32Float, 0, 0, -1}};
    EXPECT_EQ(pass.GetPipeline(OneTarget(Format::RGBA8Unorm)).pipelineState, first.pipelineState);
    EXPECT_THAT(NewCalls(), IsEmpty());
}

// A settings change rebuilds only the pipeline state. A render pass change rebuilds the render
// pass and pipeline state but keeps the root signature. A define change rebuilds all four objects
// and calls InitRootSignature again.
TEST_F(RenderShaderWrapperBaseTest, EachKeyLevelMakesOnlyItsOwnObjects)
{
    const Pipeline first = pass.GetPipeline(OneTarget(Format::RGBA8Unorm));
    NewCalls();

    pass.mPipelineSettings.cullMode = CullMode::Back;
    const Pipeline culled = pass.GetPipeline(OneTarget(Format::RGBA8Unorm));
    EXPECT_THAT(NewCalls(), ElementsAre("CreateGraphicsPipelineState TestDrawPipelineState"));
    EXPECT_EQ(culled.renderPass, first.renderPass);
    EXPECT_NE(culled.pipelineState, first.pipelineState);

    const Pipeline otherTarget = pass.GetPipeline(OneTarget(Format::RGBA16Float));
    EXPECT_THAT(NewCalls(), ElementsAre("CreateRenderPass TestDrawRenderPass",
                                        "CreateGraphicsPipelineState TestDrawPipelineState"));
    EXPECT_EQ(otherTarget.rootSignature, first.rootSignature);
    EXPECT_EQ(otherTarget.renderPass->mDescription.colorAttachments[0].format, Format::RGBA16Float);

    pass.mDefines = {"KO_MSAA"};
    const Pipeline msaa = pass.GetPipeline(OneTarget(Format::RGBA8Unorm));
    EXPECT_EQ(NewCalls().size(), 4u);
    EXPECT_NE(msaa.rootSignature, first.rootSignature);
    EXPECT_EQ(pass.mInitCount, 2);
    const GraphicsPipelineStateDescription& description = msaa.pipelineState->mDescription;
    EXPECT_EQ(dynamic_cast<test::FakeShader&>(*description.mVertexShader).mStage.mEntryPoint, "VSMsaa");
    EXPECT_EQ(dynamic_cast<test::FakeShader&>(*description.mPixelShader).mStage.mEntryPoint, "PSMsaa");

    // The back-face culling setting still applies here, so going back to empty defines returns the
    // earlier culled state from the cache without creating anything.
    pass.mDefines = {};
    EXPECT_EQ(pass.GetPipeline(OneTarget(Format::RGBA8Unorm)).pipelineState, culled.pipelineState);
    EXPECT_THAT(NewCalls(), IsEmpty());
}

// The built description takes its stride from GetVertexStride (12, not the 99 in the settings) and
// its input elements from mInputLayout. It also points at the same root signature and render pass
// that GetPipeline returns.
TEST_F(RenderShaderWrapperBaseTest, ThePipelineStateIsBuiltFromTheSettingsLayoutAndVariant)
{
    pass.mStride = 12;
    pass.mInputLayout = {{"POSITION", 0, Format::RGB32Float, 0, 0, -1}};
    pass.mPipelineSettings.blendEnable = true;
    pass.mPipelineSettings.stride = 99;
    const Pipeline pipeline = pass.GetPipeline(OneTarget(Format::RGBA8Unorm));
    const GraphicsPipelineStateDescription& description = pipeline.pipelineState->mDescription;
    EXPECT_TRUE(description.blendEnable);
    EXPECT_EQ(description.stride, 12);
    ASSERT_EQ(description.inputElements.size(), 1u);
    EXPECT_EQ(description.inputElements[0].semanticName, "POSITION");
    EXPECT_EQ(description.mRootSignature, pipeline.rootSignature);
    EXPECT_EQ(description.mRenderPass, pipeline.renderPass);
    EXPECT_EQ(dynamic_cast<test::FakeShader&>(*description.mVertexShader).mStage.mEntryPoint, "VSPlain");
    EXPECT_EQ(dynamic_cast<test::FakeShader&>(*description.mPixelShader).mStage.mEntryPoint, "PSPlain");
}

// The first attempt fails at the root signature and the second at the pipeline state. The counts
// show the shader library was made twice, while the render pass made during the second attempt
// outlived that attempt's failure.
TEST_F(RenderShaderWrapperBaseTest, AFailedCreationIsTriedAgainFromTheStartOfItsLevel)
{
    device.FailOn("CreateRootSignature");
    EXPECT_THROW(pass.GetPipeline(OneTarget(Format::RGBA8Unorm)), RenderException);
    device.StopFailing();
    device.FailOn("CreateGraphicsPipelineState");
    EXPECT_THROW(pass.GetPipeline(OneTarget(Format::RGBA8Unorm)), RenderException);
    device.StopFailing();
    const Pipeline pipeline = pass.GetPipeline(OneTarget(Format::RGBA8Unorm));
    EXPECT_NE(pipeline.pipelineState, nullptr);
    EXPECT_NE(pipeline.pipelineState->mDescription.mVertexShader, nullptr);
    EXPECT_EQ(device.CountCalls("CreateShaderLibraryFromEmbeddedData"), 2);
    EXPECT_EQ(device.CountCalls("CreateRenderPass"), 1);
    EXPECT_EQ(device.CountCalls("CreateGraphicsPipelineState"), 1);
    EXPECT_EQ(pass.mInitCount, 1);

    // No embedded variant carries this define, so the lookup fails with a message naming the
    // shader.
    pass.mDefines = {"KO_MISSING"};
    EXPECT_THAT([&] { pass.GetPipeline(OneTarget(Format::RGBA8Unorm)); },
                ThrowsMessage<Exception>(HasSubstr("No shader variant found for 'TestDraw' with defines")));
}

// Draw first opens a copy encoder for barriers. It moves the three Common source textures to 3,
// then both buffers, then the color target to 4 and the depth to 5, and the pass begins only after
// that encoder ends. The vertex binding "16 80 20" is offset 16, the 96-byte buffer minus 16, and
// stride 20.
TEST_F(RenderShaderWrapperBaseTest, DrawTransitionsBindsAndDrawsInOrder)
{
    Texture* target = MakeTexture("Target", TextureState::Common);
    TextureDescription depthDescription;
    depthDescription.format = Format::D32Float;
    depthDescription.width = 8;
    depthDescription.height = 8;
    depthDescription.usage = TextureUsage::DepthStencil;
    depthDescription.clearDepth = 1.0;
    textures.push_back(device.CreateTexture("Depth", depthDescription, MemoryType::GpuOnly, TextureState::Common));
    // The third field is the attachment's final state. The target and depth end in ShaderResource
    // and DepthRead after the pass.
    const RenderShaderWrapperBase::Attachment depth{textures.back().get(), LoadAction::Clear, TextureState::DepthRead};
    SetSources(TextureState::Common);
    // Already readable, so Occlusion gets no barrier.
    pass.mTextures[1]->mCurrentState = TextureState::ShaderResource;
    pass.mColorAttachments = {{target, LoadAction::Clear, TextureState::ShaderResource}};
    pass.mDepthAttachment = &depth;
    pass.mInputLayout = {{"POSITION", 0, Format::RG32Float, 0, 0, -1}};
    pass.mStride = 20;
    pass.mVertexBuffer = MakeBuffer("Vertices", 96, {BufferUsage::Vertex});
    pass.mVertexBufferOffset = 16;
    pass.mIndexBuffer = MakeBuffer("Indices", 48, {BufferUsage::Index});
    pass.mIndexFormat = IndexFormat::Uint16;
    pass.mViewport = {0.0f, 0.0f, 64.0f, 32.0f, 0.0f, 1.0f};
    pass.mScissorRect = {0, 0, 64, 32};

    pass.Draw(transitions, 0, 6);
    EXPECT_THAT(
        Commands(*list),
        ElementsAre("BeginCopy", "TextureTransitionBarrier Source 0 3", "TextureTransitionBarrier Field 0 3",
                    "TextureTransitionBarrier Cascade 0 3", "BufferTransitionBarrier Vertices 0 3 0 16",
                    "BufferTransitionBarrier Indices 0 3 0 16", "TextureTransitionBarrier Target 0 4",
                    "TextureTransitionBarrier Depth 0 5", "EndEncoding",
                    "BeginRenderPass TestDrawRenderPass 64x32 [RenderTargetView:Target] [DepthStencilView:Depth]",
                    "SetRootSignature TestDrawRootSignature", "SetPipelineState TestDrawPipelineState",
                    "SetRootConstantBufferView 0 TestDrawConstants16 0", "SetRootDescriptorTable 1 0 [SamplerView:]",
                    "SetRootDescriptorTable 2 0 [TextureView:Source]",
                    "SetRootDescriptorTable 3 0 [TextureView:Occlusion]",
                    "SetRootDescriptorTable 4 0 [TextureView:Field]",
                    "SetRootDescriptorTable 5 0 [TextureView:Cascade]", "SetVertexBuffer Vertices 16 80 20 0",
                    "SetIndexBuffer Indices 0 48 0", "SetViewport 0 0 64 32 0 1", "SetScissorRect 0 0 64 32",
                    "Draw 0 6", "EndRenderPass"));
    EXPECT_EQ(target->mCurrentState, TextureState::ShaderResource);
    EXPECT_EQ(depth.texture->mCurrentState, TextureState::DepthRead);

    // Draw built its render pass from the attachments. It takes each texture's format and clear
    // values, RenderTarget or DepthWrite as the initial state, and the attachment's final state,
    // so this matching description hits the cached pass.
    RenderPassDescription expected;
    expected.colorAttachmentsCount = 1;
    expected.colorAttachments[0] = {Format::RGBA8Unorm, LoadAction::Clear, TextureState::RenderTarget,
                                    TextureState::ShaderResource, {0.0, 0.5, 1.0, 0.25}};
    expected.depthAttachment = {Format::D32Float, LoadAction::Clear, TextureState::DepthWrite, TextureState::DepthRead,
                                1.0};
    NewCalls();
    const RenderPass* renderPass = pass.GetPipeline(expected).renderPass;
    EXPECT_THAT(NewCalls(), IsEmpty()) << "the draw's render pass was made from that description";
    EXPECT_EQ(renderPass->mDescription.colorAttachments[0].clearColor, expected.colorAttachments[0].clearColor);
    EXPECT_EQ(renderPass->mDescription.depthAttachment.clearDepth, 1.0);
}

// With the target already a render target and the sources already shader resources, Draw opens no
// copy encoder. The second draw adds no descriptor slots and binds the constants at offset 512.
TEST_F(RenderShaderWrapperBaseTest, ASecondDrawInTheListReusesItsDescriptorTables)
{
    Texture* target = MakeTexture("Target", TextureState::RenderTarget);
    SetSources(TextureState::ShaderResource);
    pass.mColorAttachments = {{target, LoadAction::Load, TextureState::RenderTarget}};
    pass.Draw(transitions, 0, 3);
    EXPECT_EQ(Commands(*list).front(), "BeginRenderPass TestDrawRenderPass 64x32 [RenderTargetView:Target] null")
        << "nothing to transition: no copy encoder";
    EXPECT_EQ(UsedSlots(context.mResourceHeap), 4);
    EXPECT_EQ(UsedSlots(context.mRenderTargetHeap), 1);

    pass.Draw(transitions, 3, 3);
    EXPECT_EQ(UsedSlots(context.mResourceHeap), 4);
    EXPECT_EQ(UsedSlots(context.mRenderTargetHeap), 1);
    EXPECT_EQ(Commands(*list).back(), "EndRenderPass");
    EXPECT_THAT(Commands(*list), ::testing::Contains("SetRootConstantBufferView 0 TestDrawConstants16 512"));
}

// With false, the encoder binds no pipeline or parameters, only the viewport, still all zeros, and
// the scissor. Both color targets share one render pass.
TEST_F(RenderShaderWrapperBaseTest, AnEncoderWithoutThePipelineOnlySetsViewportAndScissor)
{
    Texture* first = MakeTexture("First", TextureState::RenderTarget);
    Texture* second = MakeTexture("Second", TextureState::RenderTarget);
    pass.mColorAttachments = {{first, LoadAction::DontCare, TextureState::RenderTarget},
                              {second, LoadAction::DontCare, TextureState::RenderTarget}};
    pass.mInputLayout = {{"POSITION", 0, Format::RG32Float, 0, 0, -1}};
    pass.mScissorRect = {1, 2, 3, 4};
    OwningPtr<GraphicsCommandEncoder> encoder = pass.CreateGraphicsCommandEncoder(transitions, false);
    encoder->EndEncoding();
    EXPECT_THAT(
        Commands(*list),
        ElementsAre("BeginRenderPass TestDrawRenderPass 64x32 [RenderTargetView:First,RenderTargetView:Second] null",
                    "SetViewport 0 0 0 0 0 0", "SetScissorRect 1 2 3 4", "EndRenderPass"));
}

// Attachment errors are raised before any encoder opens, which the empty command log at the end
// confirms. A non-empty input layout requires a vertex buffer. Null textures are caught when
// parameters are collected or set.
TEST_F(RenderShaderWrapperBaseTest, AttachmentsAndBuffersAreCheckedBeforeTheyAreUsed)
{
    SetSources(TextureState::ShaderResource);
    EXPECT_THAT([&] { pass.CreateGraphicsCommandEncoder(transitions, true); },
                ThrowsMessage<Exception>(HasSubstr("Color attachment was not set")));

    pass.mColorAttachments = {{nullptr}};
    EXPECT_THAT([&] { pass.Draw(transitions, 0, 3); },
                ThrowsMessage<Exception>(HasSubstr("Color attachment was not set")));

    // One row short is enough to fail the size check.
    pass.mColorAttachments = {{MakeTexture("Wide", TextureState::RenderTarget, 1920, 1080)},
                              {MakeTexture("Short", TextureState::RenderTarget, 1920, 1079)}};
    EXPECT_THAT([&] { pass.CreateGraphicsCommandEncoder(transitions, true); },
                ThrowsMessage<Exception>(HasSubstr("Attachments are not of the same size")));

    pass.mColorAttachments.assign(9, {MakeTexture("Many", TextureState::RenderTarget)});
    EXPECT_THAT([&] { pass.CreateGraphicsCommandEncoder(transitions, true); },
                ThrowsMessage<Exception>(HasSubstr("9 color attachments were set, at most 8 are supported")));

    pass.mColorAttachments.resize(1);
    const RenderShaderWrapperBase::Attachment depth{};
    pass.mDepthAttachment = &depth;
    EXPECT_THAT([&] { pass.Draw(transitions, 0, 3); },
                ThrowsMessage<Exception>(HasSubstr("Depth attachment was not set")));
    pass.mDepthAttachment = nullptr;
    EXPECT_THAT(Commands(*list), IsEmpty()) << "no encoder was opened for a pass with faulty attachments";

    pass.mInputLayout = {{"POSITION", 0, Format::RG32Float, 0, 0, -1}};
    EXPECT_THAT([&] { pass.Draw(transitions, 0, 3); },
                ThrowsMessage<Exception>(HasSubstr("Vertex buffer was not set")));
    // Clearing the layout gets Draw past the vertex buffer check, so the null Field texture is the
    // error it reaches.
    pass.mInputLayout.clear();
    pass.mTextures[2] = nullptr;
    EXPECT_THAT([&] { pass.Draw(transitions, 0, 3); },
                ThrowsMessage<Exception>(HasSubstr("Root parameter Field was not set")));
}

} // namespace
} // namespace ko
