/*
 * Wraps shader bytecode for Direct3D 12 and, for embedded bytecode, checks for DXIL before a
 * pipeline uses it. The bytecode descriptor either points at memory held elsewhere, optionally
 * tagged with an embedded shader's name, or into the shader's own Data. Only tagged shaders are
 * checked: CheckEmbeddedDXIL walks the container's part table and fails when no part is DXIL.
 */
#include <PluginBase/Render/DX12/ShaderDX12.h>

#include <PluginBase/Exception.h>

#include <cstring>
#include <string_view>
#include <utility>

namespace ko::render {
namespace {

// The container header: "DXBC", a 16-byte hash, a version, the total size and the part count, then
// one offset per part. Each part starts with its four-character code and its size.
constexpr uint64_t kHeaderSize = 32;
// A part header is a four-character code followed by a 32-bit size, so the size sits at offset 4.
constexpr uint64_t kPartHeaderSize = 8;

uint32_t ReadUInt32(const uint8_t* bytes)
{
    uint32_t value = 0;
    // Copied rather than cast, so values at unaligned offsets in the blob can be read.
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

} // namespace

bool IsDXILContainerDX12(const void* data, uint64_t size)
{
    if (!data || size < kHeaderSize) {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The offsets follow the layout above: 4 + 16 + 4 puts the total size at 24 and the part count
    // at 28.
    const uint64_t totalSize = ReadUInt32(bytes + 24);
    const uint64_t partCount = ReadUInt32(bytes + 28);
    if (std::string_view(reinterpret_cast<const char*>(bytes), 4) != "DXBC" || totalSize > size ||
        kHeaderSize + partCount * 4 > totalSize) {
        return false;
    }
    for (uint64_t part = 0; part < partCount; ++part) {
        const uint64_t offset = ReadUInt32(bytes + kHeaderSize + part * 4);
        // Written as subtractions so no sum can overflow; the part must leave room for its header
        // and for its declared size.
        if (offset > totalSize || totalSize - offset < kPartHeaderSize ||
            totalSize - offset - kPartHeaderSize < ReadUInt32(bytes + offset + 4)) {
            return false;
        }
        // The first DXIL part wins, while a malformed part met before it ends the walk with false.
        if (std::string_view(reinterpret_cast<const char*>(bytes + offset), 4) == "DXIL") {
            return true;
        }
    }
    return false;
}

ShaderDX12::ShaderDX12(const void* data, uint64_t size)
    : mBytecode{data, static_cast<SIZE_T>(size)}
{
}

ShaderDX12::ShaderDX12(const void* data, uint64_t size, std::string embeddedShaderName)
    : mBytecode{data, static_cast<SIZE_T>(size)}
    , mEmbeddedShaderName(std::move(embeddedShaderName))
{
}

// mBytecode points into mData, so mData must be initialized first, which depends on the order the
// members are declared in.
ShaderDX12::ShaderDX12(Data data)
    : mData(std::move(data))
    , mBytecode{mData.data(), mData.size()}
{
}

void ShaderDX12::CheckEmbeddedDXIL(const std::string& pipelineName) const
{
    if (!mEmbeddedShaderName.empty() && !IsDXILContainerDX12(mBytecode.pShaderBytecode, mBytecode.BytecodeLength)) {
        KO_FAIL("Failed to create pipeline state \"{}\": this build holds no DXIL for the shader \"{}\"",
                pipelineName, mEmbeddedShaderName);
    }
}

} // namespace ko::render
