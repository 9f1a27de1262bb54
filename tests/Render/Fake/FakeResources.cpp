/*
 * Implements the fake resources. A buffer is a zero-filled byte vector with a map counter. A
 * texture's footprint is computed with no row padding. Shader libraries build FakeShaders either
 * from a copy of a registered variant or by compiling source. A root signature appends each
 * declared parameter to mParameters, so its position there is its root index.
 */
#include "Render/Fake/FakeResources.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DXCompiler.h>
#include <PluginBase/Render/Render.h>

#include <algorithm>
#include <array>

namespace ko::test {

using namespace render;

FakeBuffer::FakeBuffer(std::string name, uint64_t size, MemoryType memoryType, std::set<BufferUsage> usages,
                       BufferState initialState, BufferFlags flags)
    : Buffer(std::move(name), size, memoryType, std::move(usages), initialState, flags)
    , mBytes(size)
{
}

// Both arguments are ignored, and the pointer is always the start of the whole buffer. A caller
// wanting offset 4 adds it by hand.
void* FakeBuffer::Map(int32_t, int32_t)
{
    // Counts nested maps, so each Map needs its own Unmap before copies accept the buffer.
    ++mMapCount;
    return mBytes.data();
}

void FakeBuffer::Unmap()
{
    // Fails before the decrement, so the count never drops below zero.
    if (mMapCount == 0) {
        KO_FAIL("Buffer \"{}\" is not mapped", GetName());
    }
    --mMapCount;
}

Footprint FakeTexture::GetFootprint(Subresource subresource) const
{
    // Halves the size once per mip level and clamps at 1. For example, width 8 gives 4 at mip 1
    // and 8 >> 5 = 0, clamped to 1, at mip 5.
    const auto mipSize = [&](int32_t size) {
        return std::max<uint32_t>(1, static_cast<uint32_t>(size) >> subresource.mipLevel);
    };
    Footprint footprint;
    footprint.width = mipSize(mDescription.width);
    footprint.height = mipSize(mDescription.height);
    // Only 3D textures have depth per mip; for other dimensions depthOrArraySize is not used as
    // depth, and depth stays 1.
    footprint.depth =
        mDescription.dimension == TextureDimension::Texture3D ? mipSize(mDescription.depthOrArraySize) : 1;
    // Rows are tightly packed. An 8x4 RGBA8Unorm texture at mip 1 gives a pitch of 4 * 4 = 16
    // bytes and a total of 16 * 2 * 1 = 32.
    footprint.rowPitch = footprint.width * GetFormatSizeInBytes(mDescription.format);
    footprint.totalBytes = footprint.rowPitch * footprint.height * footprint.depth;
    return footprint;
}

FakeShaderLibrary::FakeShaderLibrary(std::string name, const EmbeddedShaderVariant& variant)
    : ShaderLibrary(std::move(name))
    , mVariant(variant)
{
}

OwningPtr<Shader> FakeShaderLibrary::GetShader(ShaderType type)
{
    // The index is the ShaderType's integer value, so this order must match that enum's vertex,
    // pixel and compute values.
    const std::array<const EmbeddedShaderStage*, 3> stages{&mVariant.mVertex, &mVariant.mPixel, &mVariant.mCompute};
    const auto index = static_cast<std::size_t>(type);
    // The bounds check catches any other shader type, and an empty entry point marks a stage the
    // variant lacks.
    if (index >= stages.size() || stages[index]->mEntryPoint.empty()) {
        KO_FAIL("Shader library \"{}\" has no stage {}", GetName(), static_cast<int32_t>(type));
    }
    return MakeOwningAs<Shader, FakeShader>(type, *stages[index]);
}

FakeShaderLibraryFromSource::FakeShaderLibraryFromSource(std::string name, const Render& render, std::string source,
                                                         ShaderCompileOptions options)
    : ShaderLibrary(std::move(name))
    , mRender(render)
    , mSource(std::move(source))
    , mOptions(std::move(options))
{
}

OwningPtr<Shader> FakeShaderLibraryFromSource::GetShader(ShaderType type)
{
    const ShaderCompileOption& option = mOptions.at(type);
    // The target is the stage prefix joined to the shader model, such as the prefix followed by
    // "6_0"; the render's defines and include paths are applied as well.
    const std::vector<uint8_t> code = mRender.GetShaderCompiler().CompileFromSource(
        mSource, option.entryPoint, GetTargetPrefixForShaderType(type) + option.shaderModel, mRender.GetShaderDefines(),
        mRender.GetShaderIncludePaths(), false, option.compilerFlag);
    // Only the code size is kept. The data pointer is null because code is a local vector that is
    // destroyed on return.
    return MakeOwningAs<Shader, FakeShader>(type, EmbeddedShaderStage{option.entryPoint, code.size(), nullptr});
}

void FakeRootSignature::AddDescriptorTable(const std::vector<RootDescriptorRange>& ranges, ShaderVisibility visibility)
{
    // A descriptor table keeps its ranges and leaves the register and binding at zero; the root
    // views below do the reverse.
    mParameters.push_back({FakeRootParameter::Kind::DescriptorTable, ranges, 0, 0, visibility});
}

void FakeRootSignature::AddRootConstantBufferView(uint32_t shaderRegister, uint32_t binding,
                                                  ShaderVisibility visibility)
{
    mParameters.push_back({FakeRootParameter::Kind::ConstantBufferView, {}, shaderRegister, binding, visibility});
}

void FakeRootSignature::AddRootShaderResourceBufferView(uint32_t shaderRegister, uint32_t binding,
                                                        ShaderVisibility visibility)
{
    mParameters.push_back({FakeRootParameter::Kind::ShaderResourceBufferView, {}, shaderRegister, binding, visibility});
}

void FakeRootSignature::AddRootUnorderedAccessBufferView(uint32_t shaderRegister, uint32_t binding,
                                                         ShaderVisibility visibility)
{
    mParameters.push_back(
        {FakeRootParameter::Kind::UnorderedAccessBufferView, {}, shaderRegister, binding, visibility});
}

} // namespace ko::test
