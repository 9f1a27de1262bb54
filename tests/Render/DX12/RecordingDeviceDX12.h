/*
 * Wraps a real ID3D12Device and records the descriptors that the view-creation calls write, since
 * the native device cannot hand them back. Each of the six view methods first appends an entry to
 * the public views list through Record. It then fills in the one description that matches the call
 * and passes the same arguments on to the wrapped device. QueryInterface, AddRef and Release
 * answer for the wrapper itself and never reach the wrapped device. The wrapped device is held as
 * a raw pointer, so it must stay alive as long as this object is used.
 */
#pragma once

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ko::test {

// One descriptor a view operation wrote: the native call, where it went, the resource it views and
// the description it was given.
struct RecordedViewDX12 {
    // Name of the device method that produced the entry, as the literal passed to Record, for
    // example "CreateSampler".
    std::string call;
    // The destination handle's ptr, the CPU descriptor address the view was written to. It is
    // widened to 64 bits so entries can be compared by address.
    uint64_t destination = 0;
    // Viewed resource, stored without a reference. It is null for constant buffer views and
    // samplers, which take no resource argument.
    ID3D12Resource* resource = nullptr;
    // Exactly one of these six optionals is set in each entry, the one matching call. It is a copy
    // of the caller's description, taken before the native call.
    std::optional<D3D12_CONSTANT_BUFFER_VIEW_DESC> constantBuffer;
    std::optional<D3D12_SHADER_RESOURCE_VIEW_DESC> shaderResource;
    std::optional<D3D12_UNORDERED_ACCESS_VIEW_DESC> unorderedAccess;
    std::optional<D3D12_RENDER_TARGET_VIEW_DESC> renderTarget;
    std::optional<D3D12_DEPTH_STENCIL_VIEW_DESC> depthStencil;
    std::optional<D3D12_SAMPLER_DESC> sampler;
};

// A native device that passes every call on to a real one and records the descriptors the view
// calls write, which the native device cannot give back. It lives on the stack: the reference count
// is not used.
class RecordingDeviceDX12 final : public ID3D12Device {
public:
    explicit RecordingDeviceDX12(ID3D12Device* device)
        : mDevice(device)
    {
    }

    // Entries are appended in call order, one per view call, including repeated writes to the same
    // destination. The class itself never removes entries.
    std::vector<RecordedViewDX12> views;

    // Answers only the three interfaces the class implements and hands back this without counting
    // a reference. Any other iid, including newer device interfaces, gets E_NOINTERFACE and a null
    // object, so the wrapped device cannot be reached through it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(ID3D12Object) || iid == __uuidof(ID3D12Device)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The fixed count of 1 means Release never frees the object. A ComPtr that holds it therefore
    // adds no ownership, and the object must outlive every such holder.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    void STDMETHODCALLTYPE CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE destination) override
    {
        // A constant buffer view takes no resource argument, because its description carries the
        // address. The entry's resource therefore stays null.
        RecordedViewDX12& view = Record("CreateConstantBufferView", destination, nullptr);
        view.constantBuffer = *desc;
        mDevice->CreateConstantBufferView(desc, destination);
    }
    void STDMETHODCALLTYPE CreateShaderResourceView(ID3D12Resource* resource,
                                                    const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE destination) override
    {
        // The resource is recorded as given, whether the caller passes a description or relies on
        // the resource's defaults.
        RecordedViewDX12& view = Record("CreateShaderResourceView", destination, resource);
        view.shaderResource = *desc;
        mDevice->CreateShaderResourceView(resource, desc, destination);
    }
    void STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D12Resource* resource, ID3D12Resource* counter,
                                                     const D3D12_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                     D3D12_CPU_DESCRIPTOR_HANDLE destination) override
    {
        // Only the viewed resource is kept. The counter resource goes to the real device but is
        // not recorded.
        RecordedViewDX12& view = Record("CreateUnorderedAccessView", destination, resource);
        view.unorderedAccess = *desc;
        mDevice->CreateUnorderedAccessView(resource, counter, desc, destination);
    }
    void STDMETHODCALLTYPE CreateRenderTargetView(ID3D12Resource* resource, const D3D12_RENDER_TARGET_VIEW_DESC* desc,
                                                  D3D12_CPU_DESCRIPTOR_HANDLE destination) override
    {
        RecordedViewDX12& view = Record("CreateRenderTargetView", destination, resource);
        view.renderTarget = *desc;
        mDevice->CreateRenderTargetView(resource, desc, destination);
    }
    void STDMETHODCALLTYPE CreateDepthStencilView(ID3D12Resource* resource, const D3D12_DEPTH_STENCIL_VIEW_DESC* desc,
                                                  D3D12_CPU_DESCRIPTOR_HANDLE destination) override
    {
        RecordedViewDX12& view = Record("CreateDepthStencilView", destination, resource);
        view.depthStencil = *desc;
        mDevice->CreateDepthStencilView(resource, desc, destination);
    }
    void STDMETHODCALLTYPE CreateSampler(const D3D12_SAMPLER_DESC* desc,
                                         D3D12_CPU_DESCRIPTOR_HANDLE destination) override
    {
        // Samplers take no resource, so null is recorded, and the description is the only data in
        // the entry.
        RecordedViewDX12& view = Record("CreateSampler", destination, nullptr);
        view.sampler = *desc;
        mDevice->CreateSampler(desc, destination);
    }

    // Everything else goes to the real device unchanged.
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* size, void* data) override
    {
        return mDevice->GetPrivateData(guid, size, data);
    }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT size, const void* data) override
    {
        return mDevice->SetPrivateData(guid, size, data);
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* data) override
    {
        return mDevice->SetPrivateDataInterface(guid, data);
    }
    HRESULT STDMETHODCALLTYPE SetName(LPCWSTR name) override { return mDevice->SetName(name); }
    UINT STDMETHODCALLTYPE GetNodeCount() override { return mDevice->GetNodeCount(); }
    HRESULT STDMETHODCALLTYPE CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID iid,
                                                 void** queue) override
    {
        return mDevice->CreateCommandQueue(desc, iid, queue);
    }
    HRESULT STDMETHODCALLTYPE CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID iid,
                                                     void** allocator) override
    {
        return mDevice->CreateCommandAllocator(type, iid, allocator);
    }
    HRESULT STDMETHODCALLTYPE CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID iid,
                                                          void** state) override
    {
        return mDevice->CreateGraphicsPipelineState(desc, iid, state);
    }
    HRESULT STDMETHODCALLTYPE CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC* desc, REFIID iid,
                                                         void** state) override
    {
        return mDevice->CreateComputePipelineState(desc, iid, state);
    }
    HRESULT STDMETHODCALLTYPE CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type,
                                                ID3D12CommandAllocator* allocator, ID3D12PipelineState* initial,
                                                REFIID iid, void** list) override
    {
        return mDevice->CreateCommandList(nodeMask, type, allocator, initial, iid, list);
    }
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) override
    {
        return mDevice->CheckFeatureSupport(feature, data, size);
    }
    HRESULT STDMETHODCALLTYPE CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID iid,
                                                   void** heap) override
    {
        // Heaps come from the real device, so the destinations recorded by the view calls are
        // addresses inside real heaps.
        return mDevice->CreateDescriptorHeap(desc, iid, heap);
    }
    UINT STDMETHODCALLTYPE GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE type) override
    {
        // Forwarded so that handle arithmetic done by callers steps through the real heaps
        // correctly.
        return mDevice->GetDescriptorHandleIncrementSize(type);
    }
    HRESULT STDMETHODCALLTYPE CreateRootSignature(UINT nodeMask, const void* blob, SIZE_T size, REFIID iid,
                                                  void** signature) override
    {
        return mDevice->CreateRootSignature(nodeMask, blob, size, iid, signature);
    }
    void STDMETHODCALLTYPE CopyDescriptors(UINT destinationCount, const D3D12_CPU_DESCRIPTOR_HANDLE* destinations,
                                           const UINT* destinationSizes, UINT sourceCount,
                                           const D3D12_CPU_DESCRIPTOR_HANDLE* sources, const UINT* sourceSizes,
                                           D3D12_DESCRIPTOR_HEAP_TYPE type) override
    {
        // Copies move descriptors without a view call, so nothing is recorded. views shows what
        // the Create calls wrote, not what a slot holds after a copy.
        mDevice->CopyDescriptors(destinationCount, destinations, destinationSizes, sourceCount, sources, sourceSizes,
                                 type);
    }
    void STDMETHODCALLTYPE CopyDescriptorsSimple(UINT count, D3D12_CPU_DESCRIPTOR_HANDLE destination,
                                                 D3D12_CPU_DESCRIPTOR_HANDLE source,
                                                 D3D12_DESCRIPTOR_HEAP_TYPE type) override
    {
        mDevice->CopyDescriptorsSimple(count, destination, source, type);
    }
    D3D12_RESOURCE_ALLOCATION_INFO* STDMETHODCALLTYPE GetResourceAllocationInfo(
        D3D12_RESOURCE_ALLOCATION_INFO* result, UINT visibleMask, UINT count, const D3D12_RESOURCE_DESC* descs) override
    {
        // The caller's result buffer passes straight through; the real device fills it, and the
        // pointer it returns is handed back unchanged.
        return mDevice->GetResourceAllocationInfo(result, visibleMask, count, descs);
    }
    D3D12_HEAP_PROPERTIES* STDMETHODCALLTYPE GetCustomHeapProperties(D3D12_HEAP_PROPERTIES* result, UINT nodeMask,
                                                                     D3D12_HEAP_TYPE type) override
    {
        return mDevice->GetCustomHeapProperties(result, nodeMask, type);
    }
    HRESULT STDMETHODCALLTYPE CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, D3D12_HEAP_FLAGS flags,
                                                      const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES state,
                                                      const D3D12_CLEAR_VALUE* clear, REFIID iid,
                                                      void** resource) override
    {
        // Resources are made by the real device, so the resource pointers recorded in views are
        // the real ones.
        return mDevice->CreateCommittedResource(heap, flags, desc, state, clear, iid, resource);
    }
    HRESULT STDMETHODCALLTYPE CreateHeap(const D3D12_HEAP_DESC* desc, REFIID iid, void** heap) override
    {
        return mDevice->CreateHeap(desc, iid, heap);
    }
    HRESULT STDMETHODCALLTYPE CreatePlacedResource(ID3D12Heap* heap, UINT64 offset, const D3D12_RESOURCE_DESC* desc,
                                                   D3D12_RESOURCE_STATES state, const D3D12_CLEAR_VALUE* clear,
                                                   REFIID iid, void** resource) override
    {
        return mDevice->CreatePlacedResource(heap, offset, desc, state, clear, iid, resource);
    }
    HRESULT STDMETHODCALLTYPE CreateReservedResource(const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES state,
                                                     const D3D12_CLEAR_VALUE* clear, REFIID iid,
                                                     void** resource) override
    {
        return mDevice->CreateReservedResource(desc, state, clear, iid, resource);
    }
    HRESULT STDMETHODCALLTYPE CreateSharedHandle(ID3D12DeviceChild* object, const SECURITY_ATTRIBUTES* attributes,
                                                 DWORD access, LPCWSTR name, HANDLE* handle) override
    {
        return mDevice->CreateSharedHandle(object, attributes, access, name, handle);
    }
    HRESULT STDMETHODCALLTYPE OpenSharedHandle(HANDLE handle, REFIID iid, void** object) override
    {
        return mDevice->OpenSharedHandle(handle, iid, object);
    }
    HRESULT STDMETHODCALLTYPE OpenSharedHandleByName(LPCWSTR name, DWORD access, HANDLE* handle) override
    {
        return mDevice->OpenSharedHandleByName(name, access, handle);
    }
    HRESULT STDMETHODCALLTYPE MakeResident(UINT count, ID3D12Pageable* const* objects) override
    {
        return mDevice->MakeResident(count, objects);
    }
    HRESULT STDMETHODCALLTYPE Evict(UINT count, ID3D12Pageable* const* objects) override
    {
        return mDevice->Evict(count, objects);
    }
    HRESULT STDMETHODCALLTYPE CreateFence(UINT64 value, D3D12_FENCE_FLAGS flags, REFIID iid, void** fence) override
    {
        return mDevice->CreateFence(value, flags, iid, fence);
    }
    HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override { return mDevice->GetDeviceRemovedReason(); }
    void STDMETHODCALLTYPE GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT first, UINT count, UINT64 offset,
                                                 D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rows,
                                                 UINT64* rowSizes, UINT64* total) override
    {
        mDevice->GetCopyableFootprints(desc, first, count, offset, layouts, rows, rowSizes, total);
    }
    HRESULT STDMETHODCALLTYPE CreateQueryHeap(const D3D12_QUERY_HEAP_DESC* desc, REFIID iid, void** heap) override
    {
        return mDevice->CreateQueryHeap(desc, iid, heap);
    }
    HRESULT STDMETHODCALLTYPE SetStablePowerState(BOOL enable) override { return mDevice->SetStablePowerState(enable); }
    HRESULT STDMETHODCALLTYPE CreateCommandSignature(const D3D12_COMMAND_SIGNATURE_DESC* desc,
                                                     ID3D12RootSignature* rootSignature, REFIID iid,
                                                     void** signature) override
    {
        return mDevice->CreateCommandSignature(desc, rootSignature, iid, signature);
    }
    void STDMETHODCALLTYPE GetResourceTiling(ID3D12Resource* resource, UINT* tiles, D3D12_PACKED_MIP_INFO* packed,
                                             D3D12_TILE_SHAPE* shape, UINT* count, UINT first,
                                             D3D12_SUBRESOURCE_TILING* tilings) override
    {
        mDevice->GetResourceTiling(resource, tiles, packed, shape, count, first, tilings);
    }
    // Like the other struct-returning methods, the caller's buffer goes to the real device, which
    // fills it.
    LUID* STDMETHODCALLTYPE GetAdapterLuid(LUID* result) override { return mDevice->GetAdapterLuid(result); }

private:
    // Appends a default entry and fills the three fields common to all six view calls. It returns
    // a reference so the caller can set its one description.
    RecordedViewDX12& Record(const char* call, D3D12_CPU_DESCRIPTOR_HANDLE destination, ID3D12Resource* resource)
    {
        // The reference stays valid only until the next append, because emplace_back may
        // reallocate views. Each caller is done with it before Record runs again.
        RecordedViewDX12& view = views.emplace_back();
        view.call = call;
        view.destination = destination.ptr;
        view.resource = resource;
        return view;
    }

    // Non-owning: the constructor takes no reference and nothing here releases one. The device
    // must therefore outlive this wrapper.
    ID3D12Device* mDevice;
};

} // namespace ko::test
