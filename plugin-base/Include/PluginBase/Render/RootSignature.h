#pragma once

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>

#include <cstdint>
#include <vector>

namespace ko::render {

// The layout of the resources a pipeline binds, declared parameter by parameter before first use.
// Each parameter's root index is its position in the order of the Add calls, from 0. Direct3D 12
// ignores the binding numbers; Vulkan uses them as descriptor-set bindings.
class RootSignature : public ObjectWithName {
public:
    using ObjectWithName::ObjectWithName;

    // A descriptor table whose ranges are laid out one after another.
    virtual void AddDescriptorTable(const std::vector<RootDescriptorRange>& ranges, ShaderVisibility visibility) = 0;
    virtual void AddRootConstantBufferView(uint32_t shaderRegister, uint32_t binding, ShaderVisibility visibility) = 0;
    virtual void AddRootConstantBufferView(uint32_t shaderRegister, ShaderVisibility visibility)
    {
        AddRootConstantBufferView(shaderRegister, shaderRegister, visibility);
    }
    virtual void AddRootShaderResourceBufferView(uint32_t shaderRegister, uint32_t binding,
                                                 ShaderVisibility visibility) = 0;
    virtual void AddRootShaderResourceBufferView(uint32_t shaderRegister, ShaderVisibility visibility)
    {
        AddRootShaderResourceBufferView(shaderRegister, shaderRegister, visibility);
    }
    virtual void AddRootUnorderedAccessBufferView(uint32_t shaderRegister, uint32_t binding,
                                                  ShaderVisibility visibility) = 0;
    virtual void AddRootUnorderedAccessBufferView(uint32_t shaderRegister, ShaderVisibility visibility)
    {
        AddRootUnorderedAccessBufferView(shaderRegister, shaderRegister, visibility);
    }

    // A table of one range with an explicit binding.
    void AddDescriptorTable(DescriptorRangeType type, uint32_t baseRegister, uint32_t binding, uint32_t count,
                            ShaderVisibility visibility)
    {
        AddDescriptorTable({RootDescriptorRange{type, count, baseRegister, true, binding}}, visibility);
    }
};

} // namespace ko::render
