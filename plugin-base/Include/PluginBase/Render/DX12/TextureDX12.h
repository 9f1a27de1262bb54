#pragma once

#include <PluginBase/Render/Texture.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ko::render {

// The state a texture starts in: GPU-only textures asked for state 0 start as their usage is first
// used (render target, depth write, else copy destination); others keep the state asked for.
TextureState GetInitialTextureStateDX12(MemoryType memoryType, TextureUsage usage, TextureState requested);

// The optimised clear value of render-target and depth-stencil usages (1 to 4): depth and stencil
// for the depth formats, the colour otherwise; none for other usages.
std::optional<D3D12_CLEAR_VALUE> GetClearValueDX12(const TextureDescription& description);

// The shader-resource view dimension of the description (D3D12_SRV_DIMENSION numbering, which the
// unordered-access views share for these values).
D3D12_SRV_DIMENSION GetShaderResourceViewDimensionDX12(const TextureDescription& description);

// The subresource of a mip level and slice; throws unless both exist in a texture of that many mip
// levels and slices.
uint32_t GetSubresourceIndexDX12(Subresource subresource, uint32_t mipLevels, uint32_t arraySize);

// The native description of a texture of a description the device validated: the low 16 bits of
// its mip levels, 0 asking for a full chain, and of the depth or array size of a 3D texture or an
// array; any other texture has one slice.
D3D12_RESOURCE_DESC GetTextureResourceDescDX12(const TextureDescription& description);

// What Direct3D 12 refuses in the native description of a texture: no depth or array size, sizes
// beyond its limits, more mip levels than a full chain; null when nothing. vkd3d passes these to
// Vulkan unchecked, so they are refused before the native call.
const char* FindTextureResourceProblemDX12(const D3D12_RESOURCE_DESC& desc);

// A texture in a committed resource of its own, or a wrapped existing resource.
class TextureDX12 : public Texture {
public:
    // Throws, before the native call, for a description FindTextureResourceProblemDX12 refuses.
    TextureDX12(ID3D12Device& device, const std::string& name, MemoryType memoryType,
                const TextureDescription& description, TextureState initialState);
    // Takes the resource over, describing it from its native description; throws "Unexpected
    // texture format" when the format is not the resource's.
    TextureDX12(ID3D12Device& device, const std::string& name, Microsoft::WRL::ComPtr<ID3D12Resource> resource,
                Format format, TextureState initialState, const ClearColor& clearColor);

    // The description with the depth or array size and the mip levels that the resource has, for
    // its views.
    TextureDescription GetResourceDescription() const;
    // Throws for a mip level or slice the texture lacks and for a total over 32 bits.
    Footprint GetFootprint(Subresource subresource) const override;
    // Throws for a mip level or slice the texture lacks.
    uint32_t GetSubresourceIndex(Subresource subresource) const;
    D3D12_SRV_DIMENSION GetShaderResourceViewDimension() const
    {
        return GetShaderResourceViewDimensionDX12(mDescription);
    }

    ID3D12Resource* GetNativeResource() const { return mTexture.Get(); }

private:
    void Init();

    ID3D12Device& mDevice;
    Microsoft::WRL::ComPtr<ID3D12Resource> mTexture;
};

} // namespace ko::render
