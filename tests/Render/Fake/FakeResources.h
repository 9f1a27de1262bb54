#pragma once

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/ComputePipelineState.h>
#include <PluginBase/Render/EmbeddedShaderVariant.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Shader.h>
#include <PluginBase/Render/ShaderLibrary.h>
#include <PluginBase/Render/Texture.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ko::render {
class Render;
}

namespace ko::test {

// A buffer in CPU memory whose bytes a test reads and writes directly.
class FakeBuffer : public render::Buffer {
public:
    FakeBuffer(std::string name, uint64_t size, render::MemoryType memoryType, std::set<render::BufferUsage> usages,
               render::BufferState initialState, render::BufferFlags flags);

    void* Map(int32_t readOffset, int32_t readSize) override;
    // Throws when the buffer is not mapped.
    void Unmap() override;

    std::span<std::byte> Bytes() { return mBytes; }
    int32_t GetMapCount() const { return mMapCount; }

private:
    std::vector<std::byte> mBytes;
    int32_t mMapCount = 0;
};

// A texture without contents whose footprints are tightly packed rows.
class FakeTexture : public render::Texture {
public:
    using Texture::Texture;

    render::Footprint GetFootprint(render::Subresource subresource) const override;
};

// One stage of an embedded variant, or a stage compiled from source.
class FakeShader : public render::Shader {
public:
    FakeShader(render::ShaderType type, render::EmbeddedShaderStage stage)
        : mType(type)
        , mStage(std::move(stage))
    {
    }

    const render::ShaderType mType;
    const render::EmbeddedShaderStage mStage;
};

// Over a copy of a registered variant; a stage the variant lacks throws.
class FakeShaderLibrary : public render::ShaderLibrary {
public:
    FakeShaderLibrary(std::string name, const render::EmbeddedShaderVariant& variant);

    OwningPtr<render::Shader> GetShader(render::ShaderType type) override;

    const render::EmbeddedShaderVariant mVariant;
};

// Compiles through the render's compiler, which is unavailable.
class FakeShaderLibraryFromSource : public render::ShaderLibrary {
public:
    FakeShaderLibraryFromSource(std::string name, const render::Render& render, std::string source,
                                render::ShaderCompileOptions options);

    OwningPtr<render::Shader> GetShader(render::ShaderType type) override;

private:
    const render::Render& mRender;
    const std::string mSource;
    const render::ShaderCompileOptions mOptions;
};

// One declared root parameter.
struct FakeRootParameter {
    enum class Kind { DescriptorTable, ConstantBufferView, ShaderResourceBufferView, UnorderedAccessBufferView };
    Kind mKind = Kind::DescriptorTable;
    std::vector<render::RootDescriptorRange> mRanges; // of a descriptor table
    uint32_t mShaderRegister = 0;                     // of a root view
    uint32_t mBinding = 0;                            // of a root view
    render::ShaderVisibility mVisibility = render::ShaderVisibility::All;
};

// Keeps its parameters in declaration order, so a parameter's index is its root index.
class FakeRootSignature : public render::RootSignature {
public:
    using RootSignature::AddDescriptorTable;
    using RootSignature::AddRootConstantBufferView;
    using RootSignature::AddRootShaderResourceBufferView;
    using RootSignature::AddRootUnorderedAccessBufferView;
    using RootSignature::RootSignature;

    void AddDescriptorTable(const std::vector<render::RootDescriptorRange>& ranges,
                            render::ShaderVisibility visibility) override;
    void AddRootConstantBufferView(uint32_t shaderRegister, uint32_t binding,
                                   render::ShaderVisibility visibility) override;
    void AddRootShaderResourceBufferView(uint32_t shaderRegister, uint32_t binding,
                                         render::ShaderVisibility visibility) override;
    void AddRootUnorderedAccessBufferView(uint32_t shaderRegister, uint32_t binding,
                                          render::ShaderVisibility visibility) override;

    std::vector<FakeRootParameter> mParameters;
};

class FakeComputePipelineState : public render::ComputePipelineState {
public:
    FakeComputePipelineState(std::string name, const render::ComputePipelineStateDescription& description)
        : ComputePipelineState(std::move(name))
        , mDescription(description)
    {
    }

    const render::ComputePipelineStateDescription mDescription;
};

} // namespace ko::test
