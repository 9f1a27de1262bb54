#pragma once

// The bridge between the C++ side of the platform layer, which sees Direct3D 12 through
// DirectX-Headers, and Vkd3dLoader.c, which sees it through vkd3d's own headers. Only plain C types
// cross it; the objects behind the pointers are the same COM objects on both sides.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The Vulkan instance vkd3d makes: the loader's entry point (null: vkd3d loads the system loader)
// and instance extensions it must enable.
struct KoVkd3dInstanceOptions {
    void* getInstanceProcAddr;
    const char* const* extensions;
    uint32_t extensionCount;
};

// What vkd3d calls when a fence reaches a value an event waits for.
typedef int32_t (*KoVkd3dSignalEvent)(void* event);

// Loads vkd3d once per process; 0 on success, else an HRESULT (vkd3d missing or incomplete).
int32_t KoVkd3dLoad(void);

// vkd3d_create_device over a new instance; the adapter becomes the device's parent and its LUID
// the device's. A null device pointer only checks that the device can be made.
int32_t KoVkd3dCreateDevice(void* adapter, uint32_t luidLowPart, int32_t luidHighPart, int32_t minimumFeatureLevel,
                            const void* iid, void** device, KoVkd3dSignalEvent signalEvent,
                            const struct KoVkd3dInstanceOptions* instanceOptions);

// The root-signature functions of vkd3d; arguments as in Direct3D 12.
int32_t KoVkd3dSerializeRootSignature(const void* desc, int32_t version, void** blob, void** errorBlob);
int32_t KoVkd3dSerializeVersionedRootSignature(const void* desc, void** blob, void** errorBlob);
int32_t KoVkd3dCreateRootSignatureDeserializer(const void* data, uint64_t size, const void* iid, void** deserializer);
int32_t KoVkd3dCreateVersionedRootSignatureDeserializer(const void* data, uint64_t size, const void* iid,
                                                        void** deserializer);

#ifdef __cplusplus
}
#endif
