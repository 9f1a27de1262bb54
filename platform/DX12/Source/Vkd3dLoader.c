// vkd3d through its own headers, loaded at run time like the Vulkan loader, so that the module
// needs vkd3d only where a Direct3D 12 render is made.
#define VKD3D_NO_PROTOTYPES
#include <vkd3d.h>

#include "Vkd3dLoader.h"

#include <dlfcn.h>
#include <pthread.h>
#include <wchar.h>

// KoVkd3dCreateDevice reports KO_E_FAIL when vkd3d could not be loaded, while the root-signature
// functions report KO_E_NOTIMPL.
#define KO_E_FAIL ((int32_t)0x80004005)
#define KO_E_NOTIMPL ((int32_t)0x80004001)

// Filled by LoadOnce. The result stays KO_E_FAIL unless the library opened and all five symbols
// resolved. After a partial load, the pointers that were found stay set, but the load still counts
// as failed.
static struct {
    pthread_once_t once;
    int32_t result;
    PFN_vkd3d_create_device createDevice;
    PFN_vkd3d_serialize_root_signature serializeRootSignature;
    PFN_vkd3d_serialize_versioned_root_signature serializeVersionedRootSignature;
    PFN_vkd3d_create_root_signature_deserializer createRootSignatureDeserializer;
    PFN_vkd3d_create_versioned_root_signature_deserializer createVersionedRootSignatureDeserializer;
} gVkd3d = {PTHREAD_ONCE_INIT, KO_E_FAIL, NULL, NULL, NULL, NULL, NULL};

// Runs at most once per process through pthread_once, so a failed load is never retried and every
// later call gets the same failure.
static void LoadOnce(void)
{
    // Never closed: devices and blobs made by it may live until the process ends.
    void* library = dlopen("libvkd3d.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        return;
    }
    gVkd3d.createDevice = (PFN_vkd3d_create_device)dlsym(library, "vkd3d_create_device");
    gVkd3d.serializeRootSignature =
        (PFN_vkd3d_serialize_root_signature)dlsym(library, "vkd3d_serialize_root_signature");
    gVkd3d.serializeVersionedRootSignature =
        (PFN_vkd3d_serialize_versioned_root_signature)dlsym(library, "vkd3d_serialize_versioned_root_signature");
    gVkd3d.createRootSignatureDeserializer =
        (PFN_vkd3d_create_root_signature_deserializer)dlsym(library, "vkd3d_create_root_signature_deserializer");
    gVkd3d.createVersionedRootSignatureDeserializer =
        (PFN_vkd3d_create_versioned_root_signature_deserializer)dlsym(
            library, "vkd3d_create_versioned_root_signature_deserializer");
    // All five entry points are required. If any one is missing, the result is left as KO_E_FAIL.
    if (gVkd3d.createDevice && gVkd3d.serializeRootSignature && gVkd3d.serializeVersionedRootSignature &&
        gVkd3d.createRootSignatureDeserializer && gVkd3d.createVersionedRootSignatureDeserializer) {
        gVkd3d.result = 0;
    }
}

// pthread_once makes concurrent first callers wait until LoadOnce has finished. The result and the
// pointers are therefore read only after they are written.
int32_t KoVkd3dLoad(void)
{
    pthread_once(&gVkd3d.once, LoadOnce);
    return gVkd3d.result;
}

int32_t KoVkd3dCreateDevice(void* adapter, uint32_t luidLowPart, int32_t luidHighPart, int32_t minimumFeatureLevel,
                            const void* iid, void** device, KoVkd3dSignalEvent signalEvent,
                            const struct KoVkd3dInstanceOptions* instanceOptions)
{
    // The load result itself is returned, so a device request without vkd3d fails with KO_E_FAIL.
    const int32_t loaded = KoVkd3dLoad();
    if (loaded != 0) {
        return loaded;
    }
    struct vkd3d_instance_create_info instanceInfo = {0};
    instanceInfo.type = VKD3D_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    // vkd3d calls this to signal the event handles that fences are given.
    instanceInfo.pfn_signal_event = (PFN_vkd3d_signal_event)signalEvent;
    // Tells vkd3d how wide this compiler's wchar_t is, so that it reads wide strings such as debug
    // names correctly.
    instanceInfo.wchar_size = sizeof(wchar_t);
    // Without options, the zero-initialised fields leave the loader entry point null and enable no
    // extra instance extensions.
    if (instanceOptions) {
        instanceInfo.pfn_vkGetInstanceProcAddr = (PFN_vkGetInstanceProcAddr)instanceOptions->getInstanceProcAddr;
        instanceInfo.instance_extensions = instanceOptions->extensions;
        instanceInfo.instance_extension_count = instanceOptions->extensionCount;
    }

    struct vkd3d_device_create_info deviceInfo = {0};
    deviceInfo.type = VKD3D_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    deviceInfo.minimum_feature_level = (D3D_FEATURE_LEVEL)minimumFeatureLevel;
    deviceInfo.instance_create_info = &instanceInfo;
    // The adapter becomes the device's parent. With a null adapter, the LUID passed in is zero.
    deviceInfo.parent = (IUnknown*)adapter;
    deviceInfo.adapter_luid.LowPart = luidLowPart;
    deviceInfo.adapter_luid.HighPart = luidHighPart;
    return gVkd3d.createDevice(&deviceInfo, (REFIID)iid, device);
}

int32_t KoVkd3dSerializeRootSignature(const void* desc, int32_t version, void** blob, void** errorBlob)
{
    // Unlike device creation, these root-signature functions answer KO_E_NOTIMPL when vkd3d is
    // unavailable.
    if (KoVkd3dLoad() != 0) {
        return KO_E_NOTIMPL;
    }
    return gVkd3d.serializeRootSignature((const D3D12_ROOT_SIGNATURE_DESC*)desc, (D3D_ROOT_SIGNATURE_VERSION)version,
                                         (ID3DBlob**)blob, (ID3DBlob**)errorBlob);
}

int32_t KoVkd3dSerializeVersionedRootSignature(const void* desc, void** blob, void** errorBlob)
{
    if (KoVkd3dLoad() != 0) {
        return KO_E_NOTIMPL;
    }
    return gVkd3d.serializeVersionedRootSignature((const D3D12_VERSIONED_ROOT_SIGNATURE_DESC*)desc, (ID3DBlob**)blob,
                                                  (ID3DBlob**)errorBlob);
}

int32_t KoVkd3dCreateRootSignatureDeserializer(const void* data, uint64_t size, const void* iid, void** deserializer)
{
    if (KoVkd3dLoad() != 0) {
        return KO_E_NOTIMPL;
    }
    return gVkd3d.createRootSignatureDeserializer(data, (SIZE_T)size, (REFIID)iid, deserializer);
}

int32_t KoVkd3dCreateVersionedRootSignatureDeserializer(const void* data, uint64_t size, const void* iid,
                                                        void** deserializer)
{
    if (KoVkd3dLoad() != 0) {
        return KO_E_NOTIMPL;
    }
    return gVkd3d.createVersionedRootSignatureDeserializer(data, (SIZE_T)size, (REFIID)iid, deserializer);
}
