#include <PluginBase/Render/DX12/ShaderDX12.h>

#include <utility>

namespace ko::render {

ShaderDX12::ShaderDX12(const void* data, uint64_t size)
    : mBytecode{data, static_cast<SIZE_T>(size)}
{
}

ShaderDX12::ShaderDX12(Data data)
    : mData(std::move(data))
    , mBytecode{mData.data(), mData.size()}
{
}

} // namespace ko::render
