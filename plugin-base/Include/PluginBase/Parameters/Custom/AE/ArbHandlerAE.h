#pragma once

#include <PluginBase/Parameters/Custom/AE/ArbHandlerBaseAE.h>

#include <Host/EffectRecords.h>

#include <cstdint>

namespace ko {

// The handler of the custom value type T (Ramp, Gradient, GradientColorSpace, VectorPath2DData,
// TextData). Each type has one handler, made on first use and kept while the library is loaded.
template <typename T>
class ArbHandlerAE final : public ArbHandlerBaseAE {
public:
    static const ArbHandlerAE& Get();

    PF_Handle New() const override;
    void Dispose(PF_Handle handle) const override;
    PF_Handle Copy(PF_Handle handle) const override;
    uint32_t GetFlatSize(PF_Handle handle) const override;
    void Flatten(PF_Handle handle, uint32_t bufferSize, void* buffer) const override;
    PF_Handle Unflatten(uint32_t size, const void* data) const override;
    PF_Handle Interpolate(double t, PF_Handle left, PF_Handle right) const override;
    int32_t Compare(PF_Handle a, PF_Handle b) const override;
    uint32_t GetPrintSize(PF_Handle handle) const override;
    void Print(PF_Handle handle, uint32_t bufferSize, char* buffer) const override;
    PF_Handle Scan(uint32_t byteCount, const char* text) const override;

private:
    ArbHandlerAE() = default;
};

class Ramp;
class Gradient;
class GradientColorSpace;
class VectorPath2DData;
class TextData;

extern template class ArbHandlerAE<Ramp>;
extern template class ArbHandlerAE<Gradient>;
extern template class ArbHandlerAE<GradientColorSpace>;
extern template class ArbHandlerAE<VectorPath2DData>;
extern template class ArbHandlerAE<TextData>;

class ParameterCustomSettings;

// Gives settings the handler of its built-in value type, named by settings.valueType ("Ramp",
// "Gradient", "GradientColorSpace", "VectorPath2D", "Text"): the handler as the settings' host
// handler, and its New for a default value's handle. Throws ko::Exception (512) for another name.
void SetArbHandler(ParameterCustomSettings& settings);

// Answers one ARBITRARY_CALLBACK: calls the operation that which_function names on the handler in
// the request's refcon and writes its answer into the request. Other which_function values are
// ignored. A failing operation throws and writes nothing.
void HandleArbitraryDataCallbackAE(PF_ArbParamsExtra& extra);

} // namespace ko
