#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/RenderUtils/DescriptorTableCache.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace ko::render {
class Buffer;
class CommandList;
class Device;
class GraphicsAndComputeCommandEncoderBase;
class RootSignature;
class ShaderLibrary;
class Texture;
} // namespace ko::render

namespace ko {

class ResourceTransitions;

// One GPU pass over a shader of the embedded shader registry. A concrete pass supplies the defines
// that select the shader's variant, declares its root parameters, reports the states its resources
// must be in and binds them; the graphics and compute bases make and cache the pipeline objects.
// Root parameters are addressed by their position in the declaration order, from 0.
//
// A pass is used by the thread that holds its device thread context. The descriptor tables it builds
// for a command list stay alive until that list has finished, even when the pass is gone by then.
class ShaderWrapperBase {
public:
    // What one draw or dispatch uses. Textures are transitioned as they are reported; the buffers
    // are gathered in the two maps and transitioned by Apply.
    struct ParametersUsing {
        explicit ParametersUsing(ResourceTransitions& transitions)
            : mTransitions(&transitions)
        {
        }

        // The pipeline stage that accesses a resource used by these shader types; an empty set throws.
        static render::PipelineStage GetStage(const std::set<render::ShaderType>& shaderTypes);
        // Transitions the buffers read, then those written, ends the transitions' copy encoder and
        // clears both maps.
        void Apply();

        ResourceTransitions* mTransitions;
        std::unordered_map<render::Buffer*, std::set<render::ShaderType>> mBuffersRead;
        std::unordered_map<render::Buffer*, std::set<render::ShaderType>> mBuffersWritten;
    };

    virtual ~ShaderWrapperBase();
    ShaderWrapperBase(const ShaderWrapperBase&) = delete;
    ShaderWrapperBase& operator=(const ShaderWrapperBase&) = delete;

    // Each entry is a define name or "NAME=VALUE", as the shader registry reads them.
    virtual std::set<std::string> GetDefines() const = 0;
    // The library of the registry variant for the pass's own defines (the render's are not added).
    virtual OwningPtr<render::ShaderLibrary> CreateShaderLibrary();
    virtual void InitRootSignature(render::RootSignature& rootSignature) = 0;
    virtual void CollectParametersUsing(ParametersUsing& parametersUsing) = 0;
    virtual void SetParameters(render::GraphicsAndComputeCommandEncoderBase& encoder) = 0;

    // "{A=1, B}" for the defines {B, A=1}; empty without defines.
    std::string GetDefinesKey() const;
    // The table of one descriptor per resource for that command list, built once per distinct list of
    // resources and kind; fromCache false means the caller writes the descriptors first.
    DescriptorTableCache::Table GetDescriptorTable(render::CommandList& commandList, DescriptorTableKind kind,
                                                   const std::vector<const render::ObjectWithName*>& resources);

    // Copies the constants into a fresh slot of the constants buffer and binds it at the root index.
    // Constants larger than a slot are refused before a slot is taken.
    template <typename Constants>
    static void SetRootConstants(render::GraphicsAndComputeCommandEncoderBase& encoder,
                                 DynamicConstantsBufferBase& constantsBuffer, uint32_t rootIndex,
                                 const Constants& constants);

    render::Device& GetDevice() const { return mDevice; }
    const std::string& GetName() const { return mName; }

protected:
    ShaderWrapperBase(render::Device& device, std::string name);

    // The parameter name only names the root parameter in the error for a missing texture. The
    // shader type does not matter: a texture's state is the same for every stage.
    static void UseTexture(ParametersUsing& parametersUsing, std::string_view parameterName,
                           render::Texture* texture, render::ShaderType shaderType);
    static void UseUnorderedAccessTexture(ParametersUsing& parametersUsing, std::string_view parameterName,
                                          render::Texture* texture, render::ShaderType shaderType);
    void SetTexture(render::GraphicsAndComputeCommandEncoderBase& encoder, std::string_view parameterName,
                    int32_t rootIndex, render::Texture* texture);
    void SetUnorderedAccessTexture(render::GraphicsAndComputeCommandEncoderBase& encoder,
                                   std::string_view parameterName, int32_t rootIndex, render::Texture* texture);
    // The sampler descriptors are shared by every pass of the thread's device context.
    void SetSampler(render::GraphicsAndComputeCommandEncoderBase& encoder, int32_t rootIndex,
                    const render::SamplerDescription& description);

private:
    // Shared with the finished functions of the command lists, which drop their entry if the pass
    // still exists; each of those functions owns the cache of its list.
    using DescriptorTableCaches = std::unordered_map<render::CommandList*, std::shared_ptr<DescriptorTableCache>>;

    static void CheckConstantsSize(const DynamicConstantsBufferBase& constantsBuffer, std::size_t size);
    void SetTextureTable(render::GraphicsAndComputeCommandEncoderBase& encoder, std::string_view parameterName,
                         int32_t rootIndex, render::Texture* texture, DescriptorTableKind kind);

    render::Device& mDevice;
    const std::string mName;
    std::shared_ptr<DescriptorTableCaches> mDescriptorTableCaches;
};

template <typename Constants>
void ShaderWrapperBase::SetRootConstants(render::GraphicsAndComputeCommandEncoderBase& encoder,
                                         DynamicConstantsBufferBase& constantsBuffer, uint32_t rootIndex,
                                         const Constants& constants)
{
    static_assert(std::is_trivially_copyable_v<Constants>, "Constants are copied to the GPU as bytes");
    CheckConstantsSize(constantsBuffer, sizeof(Constants));
    OwningPtr<DynamicConstantsBufferBase::Instance> instance = constantsBuffer.AcquireHandle();
    std::memcpy(instance->Map(), &constants, sizeof(Constants));
    instance->Unmap();
    constantsBuffer.DoSetRootConstantAndRelease(encoder, rootIndex, *instance);
}

} // namespace ko
