#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The vocabulary shared by every render interface, render utility and back end. Each back end
// translates these values into its native API in its own tables.
namespace ko::render {

class RenderPass;
class RootSignature;
class Shader;
class DescriptorRange;

enum class Format : uint8_t {
    Unknown = 0,
    RGBA32Float = 1,
    RGBA32Uint = 2,
    RGBA32Sint = 3,
    RGB32Float = 4,
    RGBA16Float = 5,
    RGBA16Unorm = 6,
    RGBA16Uint = 7,
    RGBA16Snorm = 8,
    RGBA16Sint = 9,
    RG32Float = 10,
    RG32Uint = 11,
    RG32Sint = 12,
    RGBA8Unorm = 13,
    RGBA8UnormSrgb = 14,
    RGBA8Uint = 15,
    RGBA8Snorm = 16,
    RGBA8Sint = 17,
    RG16Float = 18,
    RG16Unorm = 19,
    RG16Uint = 20,
    RG16Snorm = 21,
    RG16Sint = 22,
    D32Float = 23,
    R32Float = 24,
    R32Uint = 25,
    R32Sint = 26,
    D24UnormS8Uint = 27,
    X24G8Uint = 28, // the stencil-only view of D24UnormS8Uint
    R16Float = 29,
    D16Unorm = 30,
    R16Unorm = 31,
    R16Uint = 32,
    R16Snorm = 33,
    R16Sint = 34,
    R8Unorm = 35,
    R8Uint = 36,
    R8Snorm = 37,
    R8Sint = 38,
    A8Unorm = 39,
    BGRA8Unorm = 40,
    BGRA8UnormSrgb = 41,
    RG8Unorm = 42,
};

inline constexpr int kFormatCount = 43;

enum class TextureState : int32_t {
    Common = 0,
    PixelShaderResource = 1,
    NonPixelShaderResource = 2,
    ShaderResource = 3,
    RenderTarget = 4,
    DepthWrite = 5,
    DepthRead = 6,
    CopyDest = 7,
    CopySource = 8,
    ResolveDest = 9,
    ResolveSource = 10,
    UnorderedAccess = 11,
    Present = 12,
};

enum class BufferState : int32_t {
    Common = 0,
    CopyDest = 1,
    CopySource = 2,
    // Upload buffers are created in this state and stay in it.
    GenericRead = 3,
    IndirectArgument = 4,
    UnorderedAccess = 5,
};

enum class MemoryType : int32_t {
    GpuOnly = 0,
    Upload = 1,
    ReadBack = 2,
};

enum class BufferUsage : int32_t {
    Uniform = 0,
    Storage = 1,
    Indirect = 2,
    Index = 3,
    Vertex = 4,
};

enum class BufferFlags : int32_t {
    None = 0,
    AllowUnorderedAccess = 1,
    DenyShaderResource = 2,
};

enum class TextureDimension : int32_t {
    Texture1D = 0,
    Texture2D = 1,
    Texture3D = 2,
};

// What a texture may be bound as; every texture can also be the destination of copies.
enum class TextureUsage : int32_t {
    ShaderResource = 0,
    RenderTarget = 1,
    RenderTargetOnly = 2,
    RenderTargetUnorderedAccess = 3,
    DepthStencil = 4,
    UnorderedAccess = 5,
    CopyOnly = 6,
    ShaderResourceCopySource = 7,
};

enum class DescriptorHeapType : int32_t {
    CbvSrvUav = 0,
    RenderTarget = 1,
    DepthStencil = 2,
    Sampler = 3,
};

enum class ShaderType : int32_t {
    Vertex = 0,
    Pixel = 1,
    Compute = 2,
};

enum class ShaderVisibility : int32_t {
    All = 0,
    Vertex = 1,
    Pixel = 2,
};

enum class DescriptorRangeType : uint32_t {
    TextureShaderResource = 0,
    BufferShaderResource = 1,
    BufferUnorderedAccess = 2,
    TextureUnorderedAccess = 3,
    ConstantBuffer = 4,
    Sampler = 5,
};

enum class PrimitiveTopology : int32_t {
    Undefined = 0,
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
};

enum class PrimitiveTopologyType : int32_t {
    Point = 0,
    Line = 1,
    Triangle = 2,
};

// Each value v stands for the Vulkan pipeline stage bit 1 << v; Direct3D 12 ignores stages.
enum class PipelineStage : int32_t {
    TopOfPipe = 0,
    DrawIndirect = 1,
    VertexInput = 2,
    VertexShader = 3,
    TessellationControlShader = 4,
    TessellationEvaluationShader = 5,
    GeometryShader = 6,
    FragmentShader = 7,
    EarlyFragmentTests = 8,
    LateFragmentTests = 9,
    ColorAttachmentOutput = 10,
    ComputeShader = 11,
    Transfer = 12,
    BottomOfPipe = 13,
    Host = 14,
    AllGraphics = 15,
    AllCommands = 16,
};

// What a render pass does with an attachment when it begins; contents are always stored at its end.
enum class LoadAction : int32_t {
    DontCare = 0,
    Load = 1,
    Clear = 2,
};

enum class Filter : int32_t {
    Nearest = 0,
    Linear = 1,
};

enum class AddressMode : int32_t {
    Wrap = 0,
    Mirror = 1,
    Clamp = 2,
};

enum class BlendFactor : int32_t {
    Zero = 0,
    One = 1,
    SrcColor = 2,
    InvSrcColor = 3,
    SrcAlpha = 4,
    InvSrcAlpha = 5,
    DestAlpha = 6,
    InvDestAlpha = 7,
    DestColor = 8,
    InvDestColor = 9,
};

enum class BlendOp : int32_t {
    Add = 0,
    Subtract = 1,
    RevSubtract = 2,
    Min = 3,
    Max = 4,
};

enum class ComparisonFunc : int32_t {
    None = 0, // not set
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

enum class StencilOp : int32_t {
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrSat = 3,
    DecrSat = 4,
    Invert = 5,
    Incr = 6, // wrapping
    Decr = 7, // wrapping
};

enum class FillMode : int32_t {
    Solid = 0,
    Wireframe = 1,
};

enum class CullMode : int32_t {
    None = 0,
    Front = 1,
    Back = 2,
};

enum class FrontFace : int32_t {
    Clockwise = 0,
    CounterClockwise = 1,
};

struct Subresource {
    uint32_t mipLevel = 0;
    uint32_t arraySlice = 0;
};

// One texture subresource packed into a buffer. Copies between buffers and textures take the
// first four fields as the buffer-side layout.
struct Footprint {
    uint32_t width = 0; // texels
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t rowPitch = 0; // bytes from one row to the next
    uint32_t totalBytes = 0;
};

// All zero when the device cannot tell.
struct VideoMemoryInfo {
    uint64_t availableBytes = 0;
    uint64_t totalBytes = 0;
    bool valid = false;
};

// The bytes of GPU memory a device's buffers and textures hold now, and the most they held at once
// since the device was made or its peak was last reset.
struct MemoryUsage {
    uint64_t currentBytes = 0;
    uint64_t peakBytes = 0;
    bool valid = false;
};

// The GPU time between a debug marker's push and its pop in an executed command list.
struct MarkerTiming {
    std::string name;
    double seconds = 0.0;
};

struct Viewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
};

struct ScissorRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

using ClearColor = std::array<double, 4>; // red, green, blue, alpha

struct TextureDescription {
    TextureDimension dimension = TextureDimension::Texture2D;
    Format format = Format::Unknown;
    int32_t width = 0;
    int32_t height = 0;
    // The depth of a 3D texture or the slice count of an array, else 1; at most 65535.
    int32_t depthOrArraySize = 1;
    bool isArray = false;
    int32_t mipLevels = 1;     // at most 65535
    int32_t sampleCount = 1;   // a power of two
    int32_t sampleQuality = 0; // Direct3D 12 only
    TextureUsage usage = TextureUsage::ShaderResource;
    // Used when a render pass clears the texture; Direct3D 12 also makes it the optimised clear value.
    ClearColor clearColor{};
    double clearDepth = 0.0;
    uint8_t clearStencil = 0;
};

struct SamplerDescription {
    Filter minFilter = Filter::Nearest;
    Filter magFilter = Filter::Nearest;
    Filter mipFilter = Filter::Nearest;
    int32_t maxAnisotropy = 1; // anisotropic filtering above 1
    AddressMode addressU = AddressMode::Clamp;
    AddressMode addressV = AddressMode::Clamp;
    AddressMode addressW = AddressMode::Clamp;
};

// One range of a descriptor-table root parameter.
struct RootDescriptorRange {
    DescriptorRangeType type = DescriptorRangeType::TextureShaderResource;
    uint32_t count = 0;
    uint32_t baseRegister = 0;
    bool hasBinding = false;
    uint32_t binding = 0; // Vulkan binding of the first descriptor; the base register serves when unset
};

struct RenderPassAttachment {
    Format format = Format::Unknown;
    LoadAction loadAction = LoadAction::DontCare;
    TextureState initialState = TextureState::Common;
    TextureState finalState = TextureState::UnorderedAccess;
    ClearColor clearColor{};
};

struct RenderPassDepthAttachment {
    Format format = Format::Unknown; // Unknown: no depth attachment
    LoadAction loadAction = LoadAction::DontCare;
    TextureState initialState = TextureState::Common;
    TextureState finalState = TextureState::DepthWrite;
    double clearDepth = 0.0;
};

struct RenderPassStencilAttachment {
    Format format = Format::Unknown; // Unknown: no stencil aspect
    LoadAction loadAction = LoadAction::DontCare;
    TextureState initialState = TextureState::Common;
    TextureState finalState = TextureState::UnorderedAccess;
    uint8_t clearStencil = 0;
};

inline constexpr int kMaxColorAttachments = 8;

struct RenderPassDescription {
    int32_t colorAttachmentsCount = 0;
    // The first colorAttachmentsCount entries are used; the rest keep format Unknown.
    std::array<RenderPassAttachment, kMaxColorAttachments> colorAttachments{};
    RenderPassDepthAttachment depthAttachment;
    RenderPassStencilAttachment stencilAttachment;
    int32_t sampleCount = 1;
    int32_t sampleQuality = 0;
};

struct InputElement {
    std::string semanticName;
    uint32_t semanticIndex = 0;
    Format format = Format::Unknown;
    uint32_t inputSlot = 0;         // Direct3D 12 only
    uint32_t alignedByteOffset = 0; // the attribute's offset inside one vertex
    int32_t location = -1;          // Vulkan attribute location; negative: the element's index in the list
};

struct StencilFace {
    ComparisonFunc func = ComparisonFunc::Always;
    StencilOp failOp = StencilOp::Keep;
    StencilOp depthFailOp = StencilOp::Keep;
    StencilOp passOp = StencilOp::Keep;
};

// The pointers are not owned; their objects must outlive the pipeline state made from it.
struct GraphicsPipelineStateDescription {
    std::vector<InputElement> inputElements; // empty when the vertex shader makes its vertices
    int32_t stride = 0;                      // below 1: computed from the input elements
    RootSignature* mRootSignature = nullptr;
    Shader* mVertexShader = nullptr;
    Shader* mPixelShader = nullptr;
    // One blend state for every colour attachment; all four channels are written.
    bool blendEnable = false;
    BlendFactor srcBlend = BlendFactor::One;
    BlendFactor destBlend = BlendFactor::Zero;
    BlendOp blendOp = BlendOp::Add;
    BlendFactor srcBlendAlpha = BlendFactor::One;
    BlendFactor destBlendAlpha = BlendFactor::Zero;
    BlendOp blendOpAlpha = BlendOp::Add;
    FillMode fillMode = FillMode::Solid;
    CullMode cullMode = CullMode::None;
    FrontFace frontFace = FrontFace::Clockwise;
    bool depthEnable = false;
    bool depthWriteEnable = false;
    ComparisonFunc depthFunc = ComparisonFunc::None;
    bool stencilEnable = false;
    uint8_t stencilReadMask = 255;
    uint8_t stencilWriteMask = 255;
    uint8_t stencilRef = 0; // set on the encoder whenever the pipeline state is set
    StencilFace frontFaceStencil;
    StencilFace backFaceStencil;
    PrimitiveTopology primitiveTopology = PrimitiveTopology::TriangleList;
    RenderPass* mRenderPass = nullptr; // the attachment formats and sample count the pipeline is built for

    // Bytes per vertex: the stride, or when it is below 1 the largest end (offset plus format size)
    // over the input elements.
    int32_t GetVertexSize() const;
};

struct ComputePipelineStateDescription {
    RootSignature* mRootSignature = nullptr;
    Shader* mComputeShader = nullptr;
};

// Nothing is owned; everything must stay alive until the encoder has ended.
struct GraphicsCommandEncoderDescription {
    RenderPass* mRenderPass = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    DescriptorRange* mColorAttachments = nullptr; // one render-target view per colour attachment, in order
    DescriptorRange* mDepthAttachment = nullptr;  // one depth-stencil view, or null
    DescriptorRange* mStencilAttachment = nullptr;
};

// Bytes per texel. Throws for Unknown and for values outside the table.
uint32_t GetFormatSizeInBytes(Format format);

// The mip levels of a full chain for a texture of that extent: down to one texel along its largest
// side.
uint32_t GetFullMipLevelCount(uint32_t width, uint32_t height, uint32_t depth);

// Point, line or triangle; Undefined counts as triangles. Throws for values outside the table.
PrimitiveTopologyType GetPrimitiveTopologyType(PrimitiveTopology topology);

// The compiler target prefix, "vs_", "ps_" or "cs_", to which a shader model is appended.
std::string GetTargetPrefixForShaderType(ShaderType type);

} // namespace ko::render
