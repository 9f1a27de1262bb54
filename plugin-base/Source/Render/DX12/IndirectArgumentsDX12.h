#pragma once

#include <PluginBase/Render/Buffer.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>

namespace ko::render {

// Records one indirect command whose arguments of argumentSize bytes are read from the buffer at
// offset; the buffer must be unmapped and hold them.
void ExecuteIndirectDX12(ID3D12GraphicsCommandList& nativeList, ID3D12CommandSignature* signature,
                         Buffer* indirectBuffer, int32_t offset, uint64_t argumentSize);

} // namespace ko::render
