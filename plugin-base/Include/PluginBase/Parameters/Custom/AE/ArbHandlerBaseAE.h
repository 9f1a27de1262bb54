#pragma once

#include <Host/EffectRecords.h>

#include <cstdint>

namespace ko {

// Answers the host's requests about the arbitrary-data values of one custom type: the host keeps
// each value as an opaque handle (see CustomHandleAE.h) and asks the handler to make, copy, free,
// compare, mix, flatten and print it. Every handle given to the host is left unlocked; a request
// that fails leaves no new handle behind.
class ArbHandlerBaseAE {
public:
    virtual ~ArbHandlerBaseAE() = default;

    // A new handle holding the type's default value.
    virtual PF_Handle New() const = 0;
    // Destroys the value and frees the handle; a null handle does nothing.
    virtual void Dispose(PF_Handle handle) const = 0;
    virtual PF_Handle Copy(PF_Handle handle) const = 0;
    // The byte count of the flat form that Flatten writes.
    virtual uint32_t GetFlatSize(PF_Handle handle) const = 0;
    // Writes the flat form into buffer; a buffer smaller than the flat form is refused untouched.
    virtual void Flatten(PF_Handle handle, uint32_t bufferSize, void* buffer) const = 0;
    virtual PF_Handle Unflatten(uint32_t size, const void* data) const = 0;
    // The value t of the way from left to right; t is not clamped.
    virtual PF_Handle Interpolate(double t, PF_Handle left, PF_Handle right) const = 0;
    // PF_ArbCompare_EQUAL or PF_ArbCompare_NOT_EQUAL.
    virtual int32_t Compare(PF_Handle a, PF_Handle b) const = 0;
    // The byte count of the printed text with its terminating NUL.
    virtual uint32_t GetPrintSize(PF_Handle handle) const = 0;
    // Writes the text and a NUL into buffer; a buffer that cannot hold both is refused untouched.
    virtual void Print(PF_Handle handle, uint32_t bufferSize, char* buffer) const = 0;
    // Reads at most byteCount bytes of text, up to the first NUL among them.
    virtual PF_Handle Scan(uint32_t byteCount, const char* text) const = 0;
};

} // namespace ko
