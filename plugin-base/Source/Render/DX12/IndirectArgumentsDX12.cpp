/*
 * Records one indirect command. It casts the argument buffer to its DX12 type and requires it
 * unmapped. It checks that argumentSize bytes at offset fit inside the buffer, then calls
 * ExecuteIndirect with a command count of 1 and no count buffer.
 */
#include "Render/DX12/IndirectArgumentsDX12.h"

#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/BufferDX12.h>
#include <PluginBase/Render/DX12/CommandEncoderCommonDX12.h>

namespace ko::render {

void ExecuteIndirectDX12(ID3D12GraphicsCommandList& nativeList, ID3D12CommandSignature* signature,
                         Buffer* indirectBuffer, int32_t offset, uint64_t argumentSize)
{
    const auto* buffer = KO_CHECKED_CAST(BufferDX12, Buffer, indirectBuffer);
    buffer->CheckUnmapped();
    // The checked start returned here, not the raw offset, is what the native call receives.
    const uint64_t start =
        CheckBufferRegionDX12("Indirect arguments", offset, static_cast<int64_t>(argumentSize), buffer->mSize);
    nativeList.ExecuteIndirect(signature, 1, buffer->GetNativeResource(), start, nullptr, 0);
}

} // namespace ko::render
