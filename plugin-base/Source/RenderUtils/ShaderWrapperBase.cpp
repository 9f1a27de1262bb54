/*
 * Helpers shared by shader wrapper classes: building the shader library with the wrapper's
 * defines, moving resources into the states a shader needs, and binding textures and samplers as
 * root descriptor tables. Buffer use is gathered in a ParametersUsing, and its Apply turns the
 * gathered reads and writes into barriers through a ResourceTransitions. Textures are transitioned
 * at once when used. Descriptor tables come from a cache per command list, kept in a shared map. A
 * finished-function on each list removes that list's cache. Every texture entry point fails with
 * the parameter's name when the texture is null.
 */
#include <PluginBase/RenderUtils/ShaderWrapperBase.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/GraphicsAndComputeCommandEncoderBase.h>
#include <PluginBase/Render/RenderUtilitiesCache.h>
#include <PluginBase/Render/ShaderLibrary.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/RenderUtils/ResourceTransitions.h>

#include <fmt/format.h>

#include <utility>

namespace ko {
namespace {

void CheckPtr(const render::Texture* texture, std::string_view parameterName)
{
    if (!texture) {
        KO_FAIL("Root parameter {} was not set", parameterName);
    }
}

} // namespace

// Vertex plus pixel maps to AllGraphics. Otherwise compute wins, so {Compute, Vertex} gives
// ComputeShader. A lone vertex or pixel gives its own stage, and an empty set fails.
render::PipelineStage ShaderWrapperBase::ParametersUsing::GetStage(const std::set<render::ShaderType>& shaderTypes)
{
    const bool vertex = shaderTypes.contains(render::ShaderType::Vertex);
    const bool pixel = shaderTypes.contains(render::ShaderType::Pixel);
    if (vertex && pixel) {
        return render::PipelineStage::AllGraphics;
    }
    if (shaderTypes.contains(render::ShaderType::Compute)) {
        return render::PipelineStage::ComputeShader;
    }
    if (vertex) {
        return render::PipelineStage::VertexShader;
    }
    if (pixel) {
        return render::PipelineStage::FragmentShader;
    }
    KO_FAIL("Unexpected set of shader types");
}

void ShaderWrapperBase::ParametersUsing::Apply()
{
    // Reads are transitioned before writes, so a buffer present in both maps ends in
    // UnorderedAccess.
    for (const auto& [buffer, shaderTypes] : mBuffersRead) {
        mTransitions->TransitionBuffer(buffer, render::BufferState::GenericRead, GetStage(shaderTypes));
    }
    for (const auto& [buffer, shaderTypes] : mBuffersWritten) {
        mTransitions->TransitionBuffer(buffer, render::BufferState::UnorderedAccess, GetStage(shaderTypes));
    }
    // Ends the copy encoder that holds these barriers. The maps are then emptied so the next Apply
    // starts from nothing.
    mTransitions->Finish();
    mBuffersRead.clear();
    mBuffersWritten.clear();
}

ShaderWrapperBase::ShaderWrapperBase(render::Device& device, std::string name)
    : mDevice(device)
    , mName(std::move(name))
    , mDescriptorTableCaches(std::make_shared<DescriptorTableCaches>())
{
}

ShaderWrapperBase::~ShaderWrapperBase() = default;

OwningPtr<render::ShaderLibrary> ShaderWrapperBase::CreateShaderLibrary()
{
    // The same defines feed GetDefinesKey.
    return mDevice.CreateShaderLibraryFromEmbeddedData(mName, GetDefines());
}

std::string ShaderWrapperBase::GetDefinesKey() const
{
    const std::set<std::string> defines = GetDefines();
    // The set is sorted, so the key does not depend on insertion order. For example, {"B", "A"}
    // gives "{A, B}", and no defines give an empty key.
    return defines.empty() ? std::string() : fmt::format("{{{}}}", fmt::join(defines, ", "));
}

DescriptorTableCache::Table
ShaderWrapperBase::GetDescriptorTable(render::CommandList& commandList, DescriptorTableKind kind,
                                      const std::vector<const render::ObjectWithName*>& resources)
{
    // operator[] inserts an empty entry for a list seen for the first time; it is filled below.
    std::shared_ptr<DescriptorTableCache>& cache = (*mDescriptorTableCaches)[&commandList];
    if (!cache) {
        auto made = std::make_shared<DescriptorTableCache>(mDevice);
        // The list's address is only a key and is never followed. The function owns a share of the
        // cache, so the ranges stay alive until the list has finished, even when the pass is gone.
        commandList.AddFinishedFunction(
            [caches = std::weak_ptr<DescriptorTableCaches>(mDescriptorTableCaches), list = &commandList, made] {
                // The lock fails once the wrapper and its map are gone, and then there is nothing
                // to erase.
                if (const std::shared_ptr<DescriptorTableCaches> live = caches.lock()) {
                    // Erases only the cache this function made, so a newer cache stored under the
                    // same address is kept.
                    if (const auto found = live->find(list); found != live->end() && found->second == made) {
                        live->erase(found);
                    }
                }
            });
        // Stored only after the lambda has taken its own copy.
        cache = std::move(made);
    }
    return cache->GetTable(kind, resources);
}

void ShaderWrapperBase::UseTexture(ParametersUsing& parametersUsing, std::string_view parameterName,
                                   render::Texture* texture, render::ShaderType)
{
    // The shader type is not used here; every texture read goes to ShaderResource.
    CheckPtr(texture, parameterName);
    parametersUsing.mTransitions->TransitionTexture(texture, render::TextureState::ShaderResource);
}

void ShaderWrapperBase::UseUnorderedAccessTexture(ParametersUsing& parametersUsing, std::string_view parameterName,
                                                  render::Texture* texture, render::ShaderType)
{
    CheckPtr(texture, parameterName);
    parametersUsing.mTransitions->TransitionTexture(texture, render::TextureState::UnorderedAccess);
}

void ShaderWrapperBase::SetTexture(render::GraphicsAndComputeCommandEncoderBase& encoder,
                                   std::string_view parameterName, int32_t rootIndex, render::Texture* texture)
{
    SetTextureTable(encoder, parameterName, rootIndex, texture, DescriptorTableKind::TextureShaderResource);
}

void ShaderWrapperBase::SetUnorderedAccessTexture(render::GraphicsAndComputeCommandEncoderBase& encoder,
                                                  std::string_view parameterName, int32_t rootIndex,
                                                  render::Texture* texture)
{
    SetTextureTable(encoder, parameterName, rootIndex, texture, DescriptorTableKind::TextureUnorderedAccess);
}

void ShaderWrapperBase::SetSampler(render::GraphicsAndComputeCommandEncoderBase& encoder, int32_t rootIndex,
                                   const render::SamplerDescription& description)
{
    // Sampler ranges come from the device's shared utilities, not from the per-list descriptor
    // cache.
    render::DescriptorRange* range = mDevice.GetRenderUtilities().GetSampler(mDevice, description);
    encoder.SetRootDescriptorTable(rootIndex, range, 0);
}

void ShaderWrapperBase::CheckConstantsSize(const DynamicConstantsBufferBase& constantsBuffer, std::size_t size)
{
    // A size equal to the slot size fits. For example, 80 bytes of constants into 64-byte slots
    // fails.
    if (size > static_cast<std::size_t>(constantsBuffer.GetElementSize())) {
        KO_FAIL("Constants of {} bytes do not fit the {}-byte slots of \"{}\"", size,
                constantsBuffer.GetElementSize(), constantsBuffer.GetName());
    }
}

void ShaderWrapperBase::SetTextureTable(render::GraphicsAndComputeCommandEncoderBase& encoder,
                                        std::string_view parameterName, int32_t rootIndex, render::Texture* texture,
                                        DescriptorTableKind kind)
{
    CheckPtr(texture, parameterName);
    const DescriptorTableCache::Table table = GetDescriptorTable(encoder.GetCommandList(), kind, {texture});
    // A cached table already holds a view of this texture. A new range gets its view written into
    // slot 0.
    if (!table.fromCache) {
        if (kind == DescriptorTableKind::TextureUnorderedAccess) {
            mDevice.CreateUnorderedAccessTextureView(table.range, 0, texture);
        } else {
            mDevice.CreateTextureView(table.range, 0, texture);
        }
    }
    encoder.SetRootDescriptorTable(rootIndex, table.range, 0);
}

} // namespace ko
