#pragma once

#include <PluginBase/Render/Shader.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ko::render {

// Whether the bytes are a DXBC container, whole within the size, that holds a DXIL part.
bool IsDXILContainerDX12(const void* data, uint64_t size);

// One stage's bytecode: borrowed from the library's constant data, or owned when compiled at run time.
class ShaderDX12 : public Shader {
public:
    using Data = std::vector<uint8_t>;

    // Borrowed; an absent stage has no data and size 0.
    ShaderDX12(const void* data, uint64_t size);
    // Borrowed from the stage of an embedded shader of that name.
    ShaderDX12(const void* data, uint64_t size, std::string embeddedShaderName);
    explicit ShaderDX12(Data data);

    const D3D12_SHADER_BYTECODE& GetBytecode() const { return mBytecode; }
    // Throws, naming the shader, for a stage of an embedded shader that the build holds no DXIL for:
    // the native pipeline call would only refuse it.
    void CheckEmbeddedDXIL(const std::string& pipelineName) const;

private:
    Data mData;
    D3D12_SHADER_BYTECODE mBytecode{};
    std::string mEmbeddedShaderName; // empty unless embedded
};

} // namespace ko::render
