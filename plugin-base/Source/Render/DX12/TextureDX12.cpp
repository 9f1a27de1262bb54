/*
 * Creates and describes Direct3D 12 textures. A texture is either created as a committed resource
 * from a TextureDescription, after its native description is checked against Direct3D 12 limits,
 * or wraps an existing resource such as a swap-chain buffer. For a wrapped resource, the
 * description is read back and its format must match the one requested. Helpers choose the initial
 * state, the optimized clear value and the view dimension. Subresource indices and copy footprints
 * are computed from the live resource's description, so they follow what was actually created.
 */
#include <PluginBase/Render/DX12/TextureDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextConversion.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>

#include <cstdint>
#include <limits>
#include <utility>

namespace ko::render {
namespace {

using Microsoft::WRL::ComPtr;

// The usages that get an optimized clear value.
bool IsRenderTargetOrDepthUsage(TextureUsage usage)
{
    switch (usage) {
    case TextureUsage::RenderTarget:
    case TextureUsage::RenderTargetOnly:
    case TextureUsage::RenderTargetUnorderedAccess:
    case TextureUsage::DepthStencil:
        return true;
    default:
        return false;
    }
}

// Depth-stencil comes first; render targets split on unordered access; any other flags, unordered
// access alone included, read as ShaderResource.
TextureUsage GetUsageFromFlags(D3D12_RESOURCE_FLAGS flags)
{
    if ((flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL) != 0) {
        return TextureUsage::DepthStencil;
    }
    if ((flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) != 0) {
        return (flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS) != 0 ? TextureUsage::RenderTargetUnorderedAccess
                                                                          : TextureUsage::RenderTarget;
    }
    return TextureUsage::ShaderResource;
}

// Buffers and any other dimension read as 2D.
TextureDimension GetDimensionFromNative(D3D12_RESOURCE_DIMENSION dimension)
{
    switch (dimension) {
    case D3D12_RESOURCE_DIMENSION_TEXTURE1D:
        return TextureDimension::Texture1D;
    case D3D12_RESOURCE_DIMENSION_TEXTURE3D:
        return TextureDimension::Texture3D;
    default:
        return TextureDimension::Texture2D;
    }
}

D3D12_RESOURCE_DESC GetResourceDesc(ID3D12Resource* resource)
{
    return platform::CallReturningStruct<D3D12_RESOURCE_DESC>(resource, &ID3D12Resource::GetDesc);
}

// The description of an existing resource, checked against the format it is wrapped as.
TextureDescription DescribeResource(ID3D12Resource* resource, Format format, const ClearColor& clearColor)
{
    const D3D12_RESOURCE_DESC desc = GetResourceDesc(resource);
    // The wrapped format must match the resource exactly; no conversion is made.
    if (GetFormatDX12(format) != desc.Format) {
        KO_FAIL("Unexpected texture format");
    }
    TextureDescription description;
    description.dimension = GetDimensionFromNative(desc.Dimension);
    description.format = format;
    description.width = static_cast<int32_t>(desc.Width);
    description.height = static_cast<int32_t>(desc.Height);
    description.depthOrArraySize = desc.DepthOrArraySize;
    description.mipLevels = desc.MipLevels;
    description.sampleCount = static_cast<int32_t>(desc.SampleDesc.Count);
    description.sampleQuality = static_cast<int32_t>(desc.SampleDesc.Quality);
    description.usage = GetUsageFromFlags(desc.Flags);
    description.clearColor = clearColor;
    return description;
}

} // namespace

TextureState GetInitialTextureStateDX12(MemoryType memoryType, TextureUsage usage, TextureState requested)
{
    // Only GPU-only textures asked for Common move to a state that fits their usage: a GPU-only
    // depth-stencil texture starts in DepthWrite, while any other memory type keeps the requested
    // state.
    if (memoryType != MemoryType::GpuOnly || requested != TextureState::Common) {
        return requested;
    }
    switch (usage) {
    case TextureUsage::RenderTarget:
    case TextureUsage::RenderTargetOnly:
    case TextureUsage::RenderTargetUnorderedAccess:
        return TextureState::RenderTarget;
    case TextureUsage::DepthStencil:
        return TextureState::DepthWrite;
    default:
        // Any other usage starts as a copy destination, ready to be filled.
        return TextureState::CopyDest;
    }
}

std::optional<D3D12_CLEAR_VALUE> GetClearValueDX12(const TextureDescription& description)
{
    if (!IsRenderTargetOrDepthUsage(description.usage)) {
        return std::nullopt;
    }
    D3D12_CLEAR_VALUE value{};
    value.Format = GetFormatDX12(description.format);
    // Depth formats clear to the description's depth and stencil values; other formats copy each
    // clear color component.
    if (IsDepthFormatDX12(description.format)) {
        value.DepthStencil.Depth = static_cast<float>(description.clearDepth);
        value.DepthStencil.Stencil = description.clearStencil;
    } else {
        for (std::size_t i = 0; i < description.clearColor.size(); ++i) {
            value.Color[i] = static_cast<float>(description.clearColor[i]);
        }
    }
    return value;
}

D3D12_SRV_DIMENSION GetShaderResourceViewDimensionDX12(const TextureDescription& description)
{
    switch (description.dimension) {
    case TextureDimension::Texture1D:
        return description.isArray ? D3D12_SRV_DIMENSION_TEXTURE1DARRAY : D3D12_SRV_DIMENSION_TEXTURE1D;
    case TextureDimension::Texture2D:
        // A sample count of 0 or 1 is single-sampled.
        if (description.sampleCount < 2) {
            return description.isArray ? D3D12_SRV_DIMENSION_TEXTURE2DARRAY : D3D12_SRV_DIMENSION_TEXTURE2D;
        }
        return description.isArray ? D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D12_SRV_DIMENSION_TEXTURE2DMS;
    case TextureDimension::Texture3D:
        return D3D12_SRV_DIMENSION_TEXTURE3D;
    default:
        return D3D12_SRV_DIMENSION_UNKNOWN;
    }
}

uint32_t GetSubresourceIndexDX12(Subresource subresource, uint32_t mipLevels, uint32_t arraySize)
{
    // The mips of a slice are contiguous: mip 1 of slice 2, with 4 mip levels, is 1 + 2 * 4 = 9.
    if (subresource.mipLevel >= mipLevels || subresource.arraySlice >= arraySize) {
        KO_FAIL("The texture has no mip level {} of slice {}: it has {} mip levels and {} slices",
                subresource.mipLevel, subresource.arraySlice, mipLevels, arraySize);
    }
    return subresource.mipLevel + subresource.arraySlice * mipLevels;
}

D3D12_RESOURCE_DESC GetTextureResourceDescDX12(const TextureDescription& description)
{
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = GetResourceDiamensionDX12(description.dimension);
    desc.Width = static_cast<UINT64>(description.width);
    desc.Height = static_cast<UINT>(description.height);
    // Only a 3D texture or an array reads its depth or array size: vkd3d would give the 2D views of
    // any other texture every slice the resource had.
    const bool layered = description.dimension == TextureDimension::Texture3D || description.isArray;
    // The UINT16 cast keeps the low 16 bits, so 65536 becomes 0, which
    // FindTextureResourceProblemDX12 then rejects.
    desc.DepthOrArraySize = layered ? static_cast<UINT16>(description.depthOrArraySize) : UINT16{1};
    desc.MipLevels = static_cast<UINT16>(description.mipLevels);
    desc.Format = GetFormatDX12(description.format);
    desc.SampleDesc.Count = static_cast<UINT>(description.sampleCount);
    desc.SampleDesc.Quality = static_cast<UINT>(description.sampleQuality);
    desc.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    desc.Flags = GetResourceFlagsDX12(description.usage);
    return desc;
}

const char* FindTextureResourceProblemDX12(const D3D12_RESOURCE_DESC& desc)
{
    if (desc.DepthOrArraySize == 0) {
        return "the low 16 bits of its depth or array size are 0";
    }
    const bool deep = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D;
    // 3D textures share one limit on all three axes; others use the 2D side limit and the
    // array-size limit.
    const UINT64 maxSide = deep ? D3D12_REQ_TEXTURE3D_U_V_OR_W_DIMENSION : D3D12_REQ_TEXTURE2D_U_OR_V_DIMENSION;
    const UINT maxDepth = deep ? D3D12_REQ_TEXTURE3D_U_V_OR_W_DIMENSION : D3D12_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION;
    if (desc.Width > maxSide || desc.Height > maxSide || desc.DepthOrArraySize > maxDepth) {
        return "it is larger than a Direct3D 12 texture can be";
    }
    // Only a 3D texture's depth shrinks along the mip chain; array slices do not.
    const uint32_t fullChain = GetFullMipLevelCount(static_cast<uint32_t>(desc.Width), desc.Height,
                                                    deep ? desc.DepthOrArraySize : 1u);
    if (desc.MipLevels > fullChain) {
        return "the mip levels end at one texel along the largest side";
    }
    // Null means acceptable, which is how Init reads it.
    return nullptr;
}

// The initial state is settled before the base is built, so Init creates the resource in the state
// that mCurrentState records.
TextureDX12::TextureDX12(ID3D12Device& device, const std::string& name, MemoryType memoryType,
                         const TextureDescription& description, TextureState initialState)
    : Texture(name, memoryType, description, GetInitialTextureStateDX12(memoryType, description.usage, initialState))
    , mDevice(device)
{
    Init();
}

// Wraps a resource made elsewhere, so Init is not run; the texture counts as GPU-only, and its
// usage comes from the resource's flags.
TextureDX12::TextureDX12(ID3D12Device& device, const std::string& name, ComPtr<ID3D12Resource> resource,
                         Format format, TextureState initialState, const ClearColor& clearColor)
    : Texture(name, MemoryType::GpuOnly, DescribeResource(resource.Get(), format, clearColor),
              GetInitialTextureStateDX12(MemoryType::GpuOnly, GetUsageFromFlags(GetResourceDesc(resource.Get()).Flags),
                                         initialState))
    , mDevice(device)
    , mTexture(std::move(resource))
{
}

void TextureDX12::Init()
{
    D3D12_HEAP_PROPERTIES heapProps{};
    heapProps.Type = GetHeapTypeDX12(mMemoryType);
    // Node masks of 1 place the texture on the first GPU node.
    heapProps.CreationNodeMask = 1;
    heapProps.VisibleNodeMask = 1;
    const D3D12_RESOURCE_DESC heapDesc = GetTextureResourceDescDX12(mDescription);
    // Checked before creation so the error can name the size and the reason.
    if (const char* problem = FindTextureResourceProblemDX12(heapDesc)) {
        KO_FAIL("Texture \"{}\" cannot be {}x{}x{} with {} mip levels on Direct3D 12: {}", GetName(), heapDesc.Width,
                heapDesc.Height, heapDesc.DepthOrArraySize, heapDesc.MipLevels, problem);
    }
    const D3D12_RESOURCE_STATES state = GetResourceStateDX12(mCurrentState);
    const std::optional<D3D12_CLEAR_VALUE> optimizedClearValue = GetClearValueDX12(mDescription);
    // Null for usages without a clear value, since Direct3D 12 takes one only for render targets
    // and depth-stencil textures.
    const D3D12_CLEAR_VALUE* optimizedClearValuePtr = optimizedClearValue ? &*optimizedClearValue : nullptr;

    KO_CHECK_DX12(&mDevice,
                  mDevice.CreateCommittedResource(&heapProps, D3D12_HEAP_FLAG_NONE, &heapDesc, state,
                                                  optimizedClearValuePtr, IID_PPV_ARGS(&mTexture)),
                  "mDevice.CreateCommittedResource(&heapProps, D3D12_HEAP_FLAG_NONE, &heapDesc, state, "
                  "optimizedClearValuePtr, IID_PPV_ARGS(&mTexture))");
    platform::SetDebugName(mTexture.Get(), Utf8ToWide(GetName()).c_str());
}

TextureDescription TextureDX12::GetResourceDescription() const
{
    // The depth or array size and the mip levels come from the live resource: a plain 2D texture
    // described with 6 slices was created with 1, so 1 is reported.
    const D3D12_RESOURCE_DESC desc = GetResourceDesc(mTexture.Get());
    TextureDescription description = mDescription;
    description.depthOrArraySize = desc.DepthOrArraySize;
    description.mipLevels = desc.MipLevels;
    return description;
}

uint32_t TextureDX12::GetSubresourceIndex(Subresource subresource) const
{
    const D3D12_RESOURCE_DESC desc = GetResourceDesc(mTexture.Get());
    // A 3D texture has one slice, because its depth is not an array size.
    const uint32_t arraySize = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D ? 1u : desc.DepthOrArraySize;
    return GetSubresourceIndexDX12(subresource, desc.MipLevels, arraySize);
}

Footprint TextureDX12::GetFootprint(Subresource subresource) const
{
    const D3D12_RESOURCE_DESC desc = GetResourceDesc(mTexture.Get());
    const uint32_t index = GetSubresourceIndex(subresource);
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
    UINT64 totalBytes = 0;
    // Asks for one subresource at base offset 0; totalBytes is the size needed to copy it.
    mDevice.GetCopyableFootprints(&desc, index, 1, 0, &layout, nullptr, nullptr, &totalBytes);
    // Footprint keeps a 32-bit size, so a larger subresource fails instead of being cut short.
    if (totalBytes > std::numeric_limits<uint32_t>::max()) {
        KO_FAIL("Texture \"{}\" needs {} bytes for mip level {} of slice {}, more than a footprint holds", GetName(),
                totalBytes, subresource.mipLevel, subresource.arraySlice);
    }
    Footprint footprint;
    footprint.width = layout.Footprint.Width;
    footprint.height = layout.Footprint.Height;
    footprint.depth = layout.Footprint.Depth;
    footprint.rowPitch = layout.Footprint.RowPitch;
    footprint.totalBytes = static_cast<uint32_t>(totalBytes);
    return footprint;
}

} // namespace ko::render
