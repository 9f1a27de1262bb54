/*
 * Holds the state both passes bind (a constant block, a sampler and four texture pointers) and
 * turns it into a root layout, usage declarations and encoder bindings. The recorder fills it
 * through the public setters. A derived pass then calls InitInputs from its root-signature hook,
 * UseInputs when parameters are collected and SetInputs when encoding. The three helpers must
 * agree on slot order, so a change to one needs the same change in the others.
 */
#pragma once

#include "DrawSourceQuadConstants.h"

#include <PluginBase/Render/GraphicsAndComputeCommandEncoderBase.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>
#include <PluginBase/RenderUtils/ShaderWrapperBase.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace ko::render {
class Device;
class Texture;
} // namespace ko::render

// What the effect's two passes share: one shader body without defines, the constant block at root
// 0, the sampler at root 1 and the source, occlusion, field and cascade textures at roots 2 to 5.
// Base is the graphics or the compute wrapper base.
template <typename Base>
class EffectPass : public Base {
public:
    // Empty, so each program is built from the shader body alone.
    std::set<std::string> GetDefines() const override { return {}; }

    // Only a copy is kept here; it reaches the GPU at the next SetInputs, so a later change needs
    // another SetInputs.
    void SetConstants(const DrawSourceQuadConstants& constants) { mConstants = constants; }
    void SetSampler(const ko::render::SamplerDescription& description) { mSampler = description; }
    // The pointers are not owned, and each texture must outlive the encoding that binds it; an
    // entry never set stays null.
    void SetSourceTexture(ko::render::Texture* texture) { mTextures[kSource] = texture; }
    void SetOcclusionTexture(ko::render::Texture* texture) { mTextures[kOcclusion] = texture; }
    void SetFieldTexture(ko::render::Texture* texture) { mTextures[kField] = texture; }
    void SetCascadeTexture(ko::render::Texture* texture) { mTextures[kCascade] = texture; }

protected:
    // Only derived passes construct it; the trailing arguments go to Base unchanged, which for the
    // composite is its name.
    template <typename... BaseArguments>
    EffectPass(ko::render::Device& device, ko::render::ShaderVisibility visibility, ko::render::ShaderType shaderType,
               BaseArguments&&... baseArguments)
        : Base(device, std::forward<BaseArguments>(baseArguments)...)
        , mConstantsBuffer(device, "DrawSourceQuadConstants", 512, 16)
        , mVisibility(visibility)
        , mShaderType(shaderType)
    {
    }

    void InitInputs(ko::render::RootSignature& rootSignature)
    {
        // The order of these Add calls fixes the root indices that SetInputs binds: constants
        // first, then the sampler, then one table per texture.
        rootSignature.AddRootConstantBufferView(0, 0, mVisibility);
        rootSignature.AddDescriptorTable(ko::render::DescriptorRangeType::Sampler, 0, 5, 1, mVisibility);
        for (uint32_t index = 0; index < kTextureCount; ++index) {
            // There is one table per texture in enum order, so texture k sits at root k + 2.
            rootSignature.AddDescriptorTable(ko::render::DescriptorRangeType::TextureShaderResource, index, index + 1,
                                             1, mVisibility);
        }
    }

    void UseInputs(ko::ShaderWrapperBase::ParametersUsing& parametersUsing)
    {
        for (uint32_t index = 0; index < kTextureCount; ++index) {
            // Declares every texture to the base, under the name the shader reads.
            Base::UseTexture(parametersUsing, kTextureNames[index], mTextures[index], mShaderType);
        }
    }

    void SetInputs(ko::render::GraphicsAndComputeCommandEncoderBase& encoder)
    {
        // The block currently held is uploaded through the dynamic buffer to root 0.
        Base::SetRootConstants(encoder, mConstantsBuffer, 0, mConstants);
        Base::SetSampler(encoder, 1, mSampler);
        for (uint32_t index = 0; index < kTextureCount; ++index) {
            // The + 2 skips the constant and sampler roots; for example, the cascade texture
            // (index 3) binds at root 5.
            Base::SetTexture(encoder, kTextureNames[index], static_cast<int32_t>(index) + 2, mTextures[index]);
        }
    }

    ko::render::ShaderVisibility GetVisibility() const { return mVisibility; }
    ko::render::ShaderType GetShaderType() const { return mShaderType; }

private:
    // kTextureCount follows the four textures, so it is also the array size; a new texture
    // inserted before it grows every loop and shifts the roots after it.
    enum : uint32_t { kSource, kOcclusion, kField, kCascade, kTextureCount };
    static constexpr std::array<const char*, kTextureCount> kTextureNames{"SourceTexture", "OcclusionTexture",
                                                                         "FieldTexture", "CascadeTexture"};

    DrawSourceQuadConstants mConstants{};
    ko::DynamicConstantsBufferBase mConstantsBuffer;
    // Point filtering and clamping until the recorder sets its own.
    ko::render::SamplerDescription mSampler{};
    std::array<ko::render::Texture*, kTextureCount> mTextures{};
    // Fixed at construction, and applied to every root parameter.
    const ko::render::ShaderVisibility mVisibility;
    const ko::render::ShaderType mShaderType;
};
