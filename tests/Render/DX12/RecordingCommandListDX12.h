/*
 * Provides a fake ID3D12GraphicsCommandList that tests hand to encoders and then inspect. Each
 * recorded command appends a RecordedCallDX12 to calls through Record, turning handles, pointers,
 * flags and floats into 64-bit numbers. Barriers and clear colours, which do not fit that form, go
 * to their own lists. Calls filters the log by name while keeping order. The other overrides
 * return S_OK or a fixed value, or do nothing, so encoder code passes through them without effect.
 */
#pragma once

#include <Platform/DX12/Direct3D12.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ko::test {

// One recorded native call: its name and its arguments as numbers (handles, addresses, counts).
struct RecordedCallDX12 {
    std::string name;
    // Arguments follow each method's parameter order with unrecorded parameters left out; pointers
    // are stored as their addresses.
    std::vector<uint64_t> arguments;
};

// A native command list that records what the encoders call on it instead of running anything, for
// the steps that cannot run here (draws and dispatches need pipelines). It lives on the stack: the
// reference count is not used.
class RecordingCommandListDX12 final : public ID3D12GraphicsCommandList {
public:
    // Every recorded call in the order made, across all names.
    std::vector<RecordedCallDX12> calls;
    // Barriers flattened across calls; the count in each ResourceBarrier entry tells how many
    // belong to it, so calls with 2 and then 1 leave three barriers, the first two from the first
    // call.
    std::vector<D3D12_RESOURCE_BARRIER> barriers;
    // One colour per ClearRenderTargetView, in call order, matching that method's entries in
    // calls.
    std::vector<std::array<FLOAT, 4>> clearColors;

    // The recorded calls of that name, in order.
    std::vector<RecordedCallDX12> Calls(const std::string& name) const
    {
        // Returns copies, so the result stays valid if more calls are recorded later; an unknown
        // name gives an empty vector.
        std::vector<RecordedCallDX12> found;
        for (const RecordedCallDX12& call : calls) {
            if (call.name == name) {
                found.push_back(call);
            }
        }
        return found;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Constant counts, and Release never deletes: the object is owned by its scope, not by COM
    // references.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    void STDMETHODCALLTYPE ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* recorded) override
    {
        // A count of 0 still adds an entry to calls but no barriers.
        Record("ResourceBarrier", {count});
        barriers.insert(barriers.end(), recorded, recorded + count);
    }
    void STDMETHODCALLTYPE ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE target, const FLOAT color[4], UINT rects,
                                                 const D3D12_RECT*) override
    {
        // Only the handle and the rectangle count are kept; the rectangles themselves are ignored.
        Record("ClearRenderTargetView", {target.ptr, rects});
        clearColors.push_back({color[0], color[1], color[2], color[3]});
    }
    void STDMETHODCALLTYPE ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE target, D3D12_CLEAR_FLAGS flags,
                                                 FLOAT depth, UINT8 stencil, UINT rects, const D3D12_RECT*) override
    {
        // Depth is scaled by 1000 and truncated to an integer, so 1.0 records as 1000 and 0.25 as
        // 250; differences below 0.001 are lost.
        Record("ClearDepthStencilView",
               {target.ptr, static_cast<uint64_t>(flags), static_cast<uint64_t>(depth * 1000.0f), stencil, rects});
    }
    void STDMETHODCALLTYPE OMSetRenderTargets(UINT count, const D3D12_CPU_DESCRIPTOR_HANDLE* targets, BOOL single,
                                              const D3D12_CPU_DESCRIPTOR_HANDLE* depth) override
    {
        // Only the first render target's handle is recorded, with 0 for a null array or null depth
        // handle, so further targets show only through the count.
        Record("OMSetRenderTargets", {count, targets ? targets->ptr : 0, static_cast<uint64_t>(single),
                                      depth ? depth->ptr : 0});
    }
    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY topology) override
    {
        Record("IASetPrimitiveTopology", {static_cast<uint64_t>(topology)});
    }
    void STDMETHODCALLTYPE DrawInstanced(UINT vertexCount, UINT instanceCount, UINT firstVertex,
                                         UINT firstInstance) override
    {
        Record("DrawInstanced", {vertexCount, instanceCount, firstVertex, firstInstance});
    }
    void STDMETHODCALLTYPE DrawIndexedInstanced(UINT indexCount, UINT instanceCount, UINT firstIndex, INT baseVertex,
                                                UINT firstInstance) override
    {
        // A negative baseVertex wraps when widened, so -1 records as 2^64 - 1.
        Record("DrawIndexedInstanced",
               {indexCount, instanceCount, firstIndex, static_cast<uint64_t>(baseVertex), firstInstance});
    }
    void STDMETHODCALLTYPE ExecuteIndirect(ID3D12CommandSignature* signature, UINT maxCount, ID3D12Resource* arguments,
                                           UINT64 offset, ID3D12Resource* countBuffer, UINT64 countOffset) override
    {
        // Pointers become numbers, so tests compare them with reinterpret_cast of the objects they
        // passed in; a null count buffer records as 0.
        Record("ExecuteIndirect", {reinterpret_cast<uint64_t>(signature), maxCount,
                                   reinterpret_cast<uint64_t>(arguments), offset,
                                   reinterpret_cast<uint64_t>(countBuffer), countOffset});
    }
    void STDMETHODCALLTYPE Dispatch(UINT x, UINT y, UINT z) override { Record("Dispatch", {x, y, z}); }
    void STDMETHODCALLTYPE OMSetStencilRef(UINT reference) override { Record("OMSetStencilRef", {reference}); }
    void STDMETHODCALLTYPE SetPipelineState(ID3D12PipelineState* state) override
    {
        Record("SetPipelineState", {reinterpret_cast<uint64_t>(state)});
    }
    void STDMETHODCALLTYPE SetDescriptorHeaps(UINT count, ID3D12DescriptorHeap* const* heaps) override
    {
        // The count comes first, then each heap address, so two heaps record as {2, first,
        // second}.
        std::vector<uint64_t> arguments{count};
        for (UINT i = 0; i < count; ++i) {
            arguments.push_back(reinterpret_cast<uint64_t>(heaps[i]));
        }
        Record("SetDescriptorHeaps", arguments);
    }
    void STDMETHODCALLTYPE SetGraphicsRootDescriptorTable(UINT index, D3D12_GPU_DESCRIPTOR_HANDLE handle) override
    {
        Record("SetGraphicsRootDescriptorTable", {index, handle.ptr});
    }
    void STDMETHODCALLTYPE SetComputeRootDescriptorTable(UINT index, D3D12_GPU_DESCRIPTOR_HANDLE handle) override
    {
        Record("SetComputeRootDescriptorTable", {index, handle.ptr});
    }
    void STDMETHODCALLTYPE SetGraphicsRootConstantBufferView(UINT index, D3D12_GPU_VIRTUAL_ADDRESS address) override
    {
        Record("SetGraphicsRootConstantBufferView", {index, address});
    }
    void STDMETHODCALLTYPE SetComputeRootConstantBufferView(UINT index, D3D12_GPU_VIRTUAL_ADDRESS address) override
    {
        Record("SetComputeRootConstantBufferView", {index, address});
    }
    void STDMETHODCALLTYPE CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION*, UINT x, UINT y, UINT z,
                                             const D3D12_TEXTURE_COPY_LOCATION*, const D3D12_BOX* box) override
    {
        // The copy locations are ignored; the box is recorded only as present (1) or absent (0).
        Record("CopyTextureRegion", {x, y, z, box ? 1u : 0u});
    }
    void STDMETHODCALLTYPE CopyBufferRegion(ID3D12Resource*, UINT64 dstOffset, ID3D12Resource*, UINT64 srcOffset,
                                            UINT64 size) override
    {
        // The resources are not recorded, only the two offsets and the size.
        Record("CopyBufferRegion", {dstOffset, srcOffset, size});
    }
    // Recorded with no arguments, so a test can check only that the copy happened.
    void STDMETHODCALLTYPE CopyResource(ID3D12Resource*, ID3D12Resource*) override { Record("CopyResource", {}); }

    // Everything else records nothing.
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetName(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID, void**) override { return S_OK; }
    // Reports a direct list whatever the caller expects.
    D3D12_COMMAND_LIST_TYPE STDMETHODCALLTYPE GetType() override { return D3D12_COMMAND_LIST_TYPE_DIRECT; }
    // Close and Reset succeed without touching the recorded state, so one list keeps its log
    // across resets.
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reset(ID3D12CommandAllocator*, ID3D12PipelineState*) override { return S_OK; }
    void STDMETHODCALLTYPE ClearState(ID3D12PipelineState*) override {}
    void STDMETHODCALLTYPE CopyTiles(ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*,
                                     const D3D12_TILE_REGION_SIZE*, ID3D12Resource*, UINT64,
                                     D3D12_TILE_COPY_FLAGS) override
    {
    }
    void STDMETHODCALLTYPE ResolveSubresource(ID3D12Resource*, UINT, ID3D12Resource*, UINT, DXGI_FORMAT) override {}
    void STDMETHODCALLTYPE RSSetViewports(UINT, const D3D12_VIEWPORT*) override {}
    void STDMETHODCALLTYPE RSSetScissorRects(UINT, const D3D12_RECT*) override {}
    void STDMETHODCALLTYPE OMSetBlendFactor(const FLOAT[4]) override {}
    void STDMETHODCALLTYPE ExecuteBundle(ID3D12GraphicsCommandList*) override {}
    void STDMETHODCALLTYPE SetComputeRootSignature(ID3D12RootSignature*) override {}
    void STDMETHODCALLTYPE SetGraphicsRootSignature(ID3D12RootSignature*) override {}
    void STDMETHODCALLTYPE SetComputeRoot32BitConstant(UINT, UINT, UINT) override {}
    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstant(UINT, UINT, UINT) override {}
    void STDMETHODCALLTYPE SetComputeRoot32BitConstants(UINT, UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstants(UINT, UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE SetComputeRootShaderResourceView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {}
    void STDMETHODCALLTYPE SetGraphicsRootShaderResourceView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {}
    void STDMETHODCALLTYPE SetComputeRootUnorderedAccessView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {}
    void STDMETHODCALLTYPE SetGraphicsRootUnorderedAccessView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {}
    void STDMETHODCALLTYPE IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW*) override {}
    void STDMETHODCALLTYPE IASetVertexBuffers(UINT, UINT, const D3D12_VERTEX_BUFFER_VIEW*) override {}
    void STDMETHODCALLTYPE SOSetTargets(UINT, UINT, const D3D12_STREAM_OUTPUT_BUFFER_VIEW*) override {}
    void STDMETHODCALLTYPE ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE,
                                                        ID3D12Resource*, const UINT[4], UINT,
                                                        const D3D12_RECT*) override
    {
    }
    void STDMETHODCALLTYPE ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE,
                                                         ID3D12Resource*, const FLOAT[4], UINT,
                                                         const D3D12_RECT*) override
    {
    }
    void STDMETHODCALLTYPE DiscardResource(ID3D12Resource*, const D3D12_DISCARD_REGION*) override {}
    void STDMETHODCALLTYPE BeginQuery(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT) override {}
    void STDMETHODCALLTYPE EndQuery(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT) override {}
    void STDMETHODCALLTYPE ResolveQueryData(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT, UINT, ID3D12Resource*,
                                            UINT64) override
    {
    }
    void STDMETHODCALLTYPE SetPredication(ID3D12Resource*, UINT64, D3D12_PREDICATION_OP) override {}
    void STDMETHODCALLTYPE SetMarker(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE BeginEvent(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE EndEvent() override {}

private:
    // The only place entries are added to calls; arguments is moved in, so callers build it as a
    // temporary.
    void Record(const char* name, std::vector<uint64_t> arguments)
    {
        calls.push_back({name, std::move(arguments)});
    }
};

} // namespace ko::test
