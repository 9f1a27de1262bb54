#pragma once

#include <PluginBase/Render/Shader.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>
#include <vector>

namespace ko::render {

// One stage's bytecode: borrowed from the library's constant data, or owned when compiled at run time.
class ShaderDX12 : public Shader {
public:
    using Data = std::vector<uint8_t>;

    // Borrowed; an absent stage has no data and size 0.
    ShaderDX12(const void* data, uint64_t size);
    explicit ShaderDX12(Data data);

    const D3D12_SHADER_BYTECODE& GetBytecode() const { return mBytecode; }

private:
    Data mData;
    D3D12_SHADER_BYTECODE mBytecode{};
};

} // namespace ko::render
