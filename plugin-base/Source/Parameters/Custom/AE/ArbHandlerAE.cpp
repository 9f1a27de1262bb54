/*
 * Answers the host's arbitrary-data requests for five custom value types.
 * HandleArbitraryDataCallbackAE checks the request's out-pointer with Answer, takes the handler
 * from the refcon, and calls one method of ArbHandlerAE<T>. Each method locks its handles through
 * LockedCustomValue and checks the stored value's dynamic type with Expect. New values always go
 * into fresh handles from NewCustomHandle. ValueTraits<T> gathers what differs per type: default
 * value, flat form, flat reading and mixing. SetArbHandler stores a pointer to the matching
 * singleton in a parameter's settings as hostHandler.
 */
#include <PluginBase/Parameters/Custom/AE/ArbHandlerAE.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/Custom/AE/CustomHandleAE.h>
#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Parameters/Custom/TextData.h>
#include <PluginBase/Parameters/Custom/VectorPath2DData.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/Ramp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace ko {
namespace {

// Every gradient default runs from this white to the same white.
constexpr glm::vec3 kWhite{1.0f, 1.0f, 1.0f};

// What differs between the custom types: the default value, the flat form and how it is read, and
// how two values mix. The flat form is the JSON text unless a type says otherwise.
template <typename T>
struct ValueTraits;

template <>
struct ValueTraits<Ramp> {
    static constexpr const char* kName = "Ramp";
    // Ramp is the one type whose flat form is binary rather than JSON; its default is built from
    // 0, 1.0 and 1.0.
    static std::unique_ptr<Ramp> MakeDefault() { return std::make_unique<Ramp>(0, 1.0f, 1.0f); }
    static std::string Flat(const Ramp& value)
    {
        // ToBin is called twice. With nullptr it only returns the byte count; the second call
        // fills a string sized from that count.
        std::string bytes(static_cast<std::size_t>(value.ToBin(nullptr)), '\0');
        value.ToBin(bytes.data());
        return bytes;
    }
    // The size arrives as int32_t; CheckFlat has already refused sizes that would turn negative in
    // that cast.
    static void ReadFlat(Ramp& value, int32_t size, const char* data) { value.FromBin(size, data); }
    static void Mix(Ramp& out, double t, const Ramp& left, const Ramp& right)
    {
        out.InterpolateInPlace(t, left, right);
    }
};

template <>
struct ValueTraits<Gradient> {
    static constexpr const char* kName = "Gradient";
    static std::unique_ptr<Gradient> MakeDefault()
    {
        // The default gradient uses the Oklab mode between its two white ends.
        return std::make_unique<Gradient>(Gradient::Oklab, kWhite, kWhite);
    }
    static std::string Flat(const Gradient& value) { return value.ToJSON(); }
    static void ReadFlat(Gradient& value, int32_t size, const char* data) { value.FromJSONBytes(size, data); }
    static void Mix(Gradient& out, double t, const Gradient& left, const Gradient& right)
    {
        out.InterpolateInPlace(t, left, right);
    }
};

template <>
struct ValueTraits<GradientColorSpace> {
    static constexpr const char* kName = "GradientColorSpace";
    static std::unique_ptr<GradientColorSpace> MakeDefault()
    {
        // The colour-space default is built from index 0 and two white ends.
        return std::make_unique<GradientColorSpace>(0, kWhite, kWhite);
    }
    static std::string Flat(const GradientColorSpace& value) { return value.ToJSON(); }
    static void ReadFlat(GradientColorSpace& value, int32_t size, const char* data)
    {
        value.FromJSONBytes(size, data);
    }
    static void Mix(GradientColorSpace& out, double t, const GradientColorSpace& left,
                    const GradientColorSpace& right)
    {
        out.InterpolateInPlace(t, left, right);
    }
};

template <>
struct ValueTraits<VectorPath2DData> {
    static constexpr const char* kName = "VectorPath2D";
    static std::unique_ptr<VectorPath2DData> MakeDefault() { return std::make_unique<VectorPath2DData>(); }
    static std::string Flat(const VectorPath2DData& value) { return value.ToJSON(); }
    static void ReadFlat(VectorPath2DData& value, int32_t size, const char* data) { value.FromJSONBytes(size, data); }
    static void Mix(VectorPath2DData& out, double t, const VectorPath2DData& left, const VectorPath2DData& right)
    {
        out.InterpolateInPlace(t, left, right);
    }
};

template <>
struct ValueTraits<TextData> {
    static constexpr const char* kName = "Text";
    // The longest JSON string a text of TextData::kMaxBytes bytes can be written as: every byte a
    // six-byte escape, and the two quotes.
    static constexpr uint32_t kMaxFlatBytes = 6 * TextData::kMaxBytes + 2;

    static std::unique_ptr<TextData> MakeDefault() { return std::make_unique<TextData>(); }
    static std::string Flat(const TextData& value) { return value.ToJSON(); }
    static void ReadFlat(TextData& value, int32_t size, const char* data)
    {
        // FromJSON gets a view of exactly size bytes, so the data needs no terminator.
        value.FromJSON(std::string_view(data, static_cast<std::size_t>(size)));
    }
    static void Mix(TextData& out, double t, const TextData& left, const TextData& right)
    {
        // Text does not blend. For any t below 1.0 the left text is kept, so t = 0.5 gives
        // left.text; right.text appears only at t ≥ 1.0. Members other than text keep the
        // default's values.
        out.text = t < 1.0 ? left.text : right.text;
    }
};

template <typename T>
T& Expect(CustomBase& value)
{
    // The cast checks the real type. A handle holding a Gradient passed to the Ramp handler fails
    // with both type names rather than being misread.
    auto* typed = dynamic_cast<T*>(&value);
    if (!typed) {
        KO_FAIL("The custom value is a \"{}\" where a \"{}\" is expected", value.GetTypeName(),
                ValueTraits<T>::kName);
    }
    return *typed;
}

uint32_t ToHostSize(std::size_t size)
{
    // The host takes 32-bit sizes. A value above 4294967295 bytes is fatal instead of being
    // truncated to a wrong size.
    if (size > std::numeric_limits<uint32_t>::max()) {
        KO_FAIL("A custom value of {} bytes is too large for the host", size);
    }
    return static_cast<uint32_t>(size);
}

void CopyInto(const std::string& bytes, std::size_t needed, uint32_t bufferSize, void* buffer)
{
    // needed may exceed bytes.size(): Print asks for one more byte for its terminator, yet only
    // bytes.size() bytes are copied here. A larger buffer keeps its remaining bytes untouched.
    if (!buffer || bufferSize < needed) {
        KO_FAIL("The host's buffer of {} bytes is too small for the {} bytes of the custom value", bufferSize,
                needed);
    }
    std::memcpy(buffer, bytes.data(), bytes.size());
}

template <typename T>
void CheckFlat(uint32_t size, const void* data)
{
    // Text is stricter than the other types. A null pointer is refused even with size 0, and an
    // oversize input throws std::runtime_error rather than going through KO_FAIL.
    if constexpr (std::is_same_v<T, TextData>) {
        if (!data || size > ValueTraits<TextData>::kMaxFlatBytes) {
            throw std::runtime_error("Invalid flattened text parameter");
        }
    }
    // For the other types, null with size 0 passes and ReadFlat is handed an empty input.
    if (!data && size > 0) {
        KO_FAIL("The flattened \"{}\" value of {} bytes has no data", ValueTraits<T>::kName, size);
    }
    // Sizes above INT32_MAX would become negative when ReadFlat's int32_t argument is formed.
    if (size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        KO_FAIL("The flattened \"{}\" value of {} bytes is too large", ValueTraits<T>::kName, size);
    }
}

const ArbHandlerBaseAE& Handler(void* refcon)
{
    if (!refcon) {
        KO_FAIL("The arbitrary-data request carries no handler");
    }
    // The refcon is taken to be a handler with no further check; only null is refused.
    return *static_cast<const ArbHandlerBaseAE*>(refcon);
}

// The request's out-pointer, checked before the handler runs so that no answer is made in vain.
template <typename Out>
Out& Answer(Out* out)
{
    if (!out) {
        KO_FAIL("The arbitrary-data request has no place for its answer");
    }
    return *out;
}

} // namespace

template <typename T>
const ArbHandlerAE<T>& ArbHandlerAE<T>::Get()
{
    // A function-local static gives one instance per T, built once on first use. Its address stays
    // valid for the rest of the program, which SetArbHandler relies on when it stores it.
    static const ArbHandlerAE instance;
    return instance;
}

template <typename T>
PF_Handle ArbHandlerAE<T>::New() const
{
    return NewCustomHandle(ValueTraits<T>::MakeDefault());
}

template <typename T>
void ArbHandlerAE<T>::Dispose(PF_Handle handle) const
{
    DisposeCustomHandle(handle);
}

template <typename T>
PF_Handle ArbHandlerAE<T>::Copy(PF_Handle handle) const
{
    // The copy is taken inside its own scope, so the source handle is unlocked before the new
    // handle is allocated.
    std::unique_ptr<T> copy;
    {
        const LockedCustomValue source(handle);
        copy = std::make_unique<T>(Expect<T>(source.Get()));
    }
    return NewCustomHandle(std::move(copy));
}

template <typename T>
uint32_t ArbHandlerAE<T>::GetFlatSize(PF_Handle handle) const
{
    const LockedCustomValue value(handle);
    // Ramp's size comes from ToBin(nullptr) without producing the bytes. The JSON types have to
    // build their whole text just to measure it.
    if constexpr (std::is_same_v<T, Ramp>) {
        return ToHostSize(static_cast<std::size_t>(Expect<T>(value.Get()).ToBin(nullptr)));
    } else {
        return ToHostSize(ValueTraits<T>::Flat(Expect<T>(value.Get())).size());
    }
}

template <typename T>
void ArbHandlerAE<T>::Flatten(PF_Handle handle, uint32_t bufferSize, void* buffer) const
{
    std::string bytes;
    {
        const LockedCustomValue value(handle);
        // The flat form is built while the handle is locked. The lock is released before the copy
        // into the host's buffer.
        bytes = ValueTraits<T>::Flat(Expect<T>(value.Get()));
    }
    CopyInto(bytes, bytes.size(), bufferSize, buffer);
}

template <typename T>
PF_Handle ArbHandlerAE<T>::Unflatten(uint32_t size, const void* data) const
{
    CheckFlat<T>(size, data);
    // Reading starts from the type's default value, so fields the flat form does not set keep
    // their default.
    std::unique_ptr<T> value = ValueTraits<T>::MakeDefault();
    ValueTraits<T>::ReadFlat(*value, static_cast<int32_t>(size), static_cast<const char*>(data));
    return NewCustomHandle(std::move(value));
}

template <typename T>
PF_Handle ArbHandlerAE<T>::Interpolate(double t, PF_Handle left, PF_Handle right) const
{
    // Mix writes into a fresh default value; both inputs stay locked only while it runs.
    std::unique_ptr<T> value = ValueTraits<T>::MakeDefault();
    {
        const LockedCustomValue leftValue(left);
        const LockedCustomValue rightValue(right);
        ValueTraits<T>::Mix(*value, t, Expect<T>(leftValue.Get()), Expect<T>(rightValue.Get()));
    }
    return NewCustomHandle(std::move(value));
}

template <typename T>
int32_t ArbHandlerAE<T>::Compare(PF_Handle a, PF_Handle b) const
{
    const LockedCustomValue first(a);
    const LockedCustomValue second(b);
    // Only equality is reported, EQUAL or NOT_EQUAL, never an order between the values.
    const bool equal = Expect<T>(first.Get()).Equals(Expect<T>(second.Get()));
    return equal ? PF_ArbCompare_EQUAL : PF_ArbCompare_NOT_EQUAL;
}

template <typename T>
uint32_t ArbHandlerAE<T>::GetPrintSize(PF_Handle handle) const
{
    const LockedCustomValue value(handle);
    // The print form is the JSON text plus one byte for its terminator, for every type including
    // Ramp, whose flat form is binary.
    return ToHostSize(Expect<T>(value.Get()).ToJSON().size() + 1);
}

template <typename T>
void ArbHandlerAE<T>::Print(PF_Handle handle, uint32_t bufferSize, char* buffer) const
{
    std::string text;
    {
        const LockedCustomValue value(handle);
        text = Expect<T>(value.Get()).ToJSON();
    }
    CopyInto(text, text.size() + 1, bufferSize, buffer);
    // CopyInto has already checked that bufferSize ≥ text.size() + 1, so this index is in range.
    // Example: "{}" needs 3 bytes and buffer[2] receives the terminator.
    buffer[text.size()] = '\0';
}

template <typename T>
PF_Handle ArbHandlerAE<T>::Scan(uint32_t byteCount, const char* text) const
{
    if (!text && byteCount > 0) {
        KO_FAIL("The \"{}\" text of {} bytes to scan has no data", ValueTraits<T>::kName, byteCount);
    }
    // strnlen stops at the first NUL or at byteCount, whichever comes first. For "abc\0def" with
    // byteCount 7 the length is 3, so only "abc" is parsed.
    const std::size_t length = text ? strnlen(text, byteCount) : 0;
    std::unique_ptr<T> value = ValueTraits<T>::MakeDefault();
    // Scanning goes through FromJSON for all five types, Ramp included, unlike its binary flat
    // form.
    value->FromJSON(std::string_view(text, length));
    return NewCustomHandle(std::move(value));
}

// The template's definitions live only in this file, so these five explicit instantiations are the
// only ArbHandlerAE types that link.
template class ArbHandlerAE<Ramp>;
template class ArbHandlerAE<Gradient>;
template class ArbHandlerAE<GradientColorSpace>;
template class ArbHandlerAE<VectorPath2DData>;
template class ArbHandlerAE<TextData>;

namespace {

using HandlerGetter = const ArbHandlerBaseAE& (*)();

template <typename T>
const ArbHandlerBaseAE& GetHandler()
{
    return ArbHandlerAE<T>::Get();
}

// The keys are the valueType names given at registration. "VectorPath2D" and "Text" map to the
// VectorPath2DData and TextData handlers.
constexpr std::array<std::pair<std::string_view, HandlerGetter>, 5> kHandlersByType{{
    {"Ramp", &GetHandler<Ramp>},
    {"Gradient", &GetHandler<Gradient>},
    {"GradientColorSpace", &GetHandler<GradientColorSpace>},
    {"VectorPath2D", &GetHandler<VectorPath2DData>},
    {"Text", &GetHandler<TextData>},
}};

} // namespace

void SetArbHandler(ParameterCustomSettings& settings)
{
    // A linear search over the five entries, comparing each name with settings.valueType exactly,
    // case included.
    const auto* entry = std::find_if(kHandlersByType.begin(), kHandlersByType.end(),
                                     [&settings](const auto& pair) { return pair.first == settings.valueType; });
    if (entry == kHandlersByType.end()) {
        KO_FAIL("The custom value type \"{}\" has no host handler", settings.valueType);
    }
    const ArbHandlerBaseAE& handler = entry->second();
    // The lambda holds a reference to the static singleton, which outlives every settings object
    // that captures it.
    settings.makeDefaultHandle = [&handler] { return handler.New(); };
    // hostHandler is a non-const pointer, while the singleton is const; every handler method
    // called here is const.
    settings.hostHandler = const_cast<ArbHandlerBaseAE*>(&handler);
}

void HandleArbitraryDataCallbackAE(PF_ArbParamsExtra& extra)
{
    // Each case resolves its out-pointer with Answer before the handler runs. A null out-pointer
    // therefore fails before any handle is allocated that nothing would own.
    switch (extra.which_function) {
    case PF_Arbitrary_NEW_FUNC: {
        PF_ArbNewFuncParams& request = extra.u.new_func_params;
        PF_ArbitraryH& out = Answer(request.arbPH);
        out = Handler(request.refconPV).New();
        break;
    }
    case PF_Arbitrary_DISPOSE_FUNC: {
        PF_ArbDisposeFuncParams& request = extra.u.dispose_func_params;
        Handler(request.refconPV).Dispose(request.arbH);
        break;
    }
    case PF_Arbitrary_COPY_FUNC: {
        PF_ArbCopyFuncParams& request = extra.u.copy_func_params;
        PF_ArbitraryH& out = Answer(request.dst_arbPH);
        out = Handler(request.refconPV).Copy(request.src_arbH);
        break;
    }
    case PF_Arbitrary_FLAT_SIZE_FUNC: {
        PF_ArbFlatSizeFuncParams& request = extra.u.flat_size_func_params;
        A_u_long& out = Answer(request.flat_data_sizePLu);
        out = Handler(request.refconPV).GetFlatSize(request.arbH);
        break;
    }
    case PF_Arbitrary_FLATTEN_FUNC: {
        PF_ArbFlattenFuncParams& request = extra.u.flatten_func_params;
        Handler(request.refconPV).Flatten(request.arbH, request.buf_sizeLu, request.flat_dataPV);
        break;
    }
    case PF_Arbitrary_UNFLATTEN_FUNC: {
        PF_ArbUnflattenFuncParams& request = extra.u.unflatten_func_params;
        PF_ArbitraryH& out = Answer(request.arbPH);
        out = Handler(request.refconPV).Unflatten(request.buf_sizeLu, request.flat_dataPV);
        break;
    }
    case PF_Arbitrary_INTERP_FUNC: {
        PF_ArbInterpFuncParams& request = extra.u.interp_func_params;
        PF_ArbitraryH& out = Answer(request.interpPH);
        out = Handler(request.refconPV).Interpolate(request.tF, request.left_arbH, request.right_arbH);
        break;
    }
    case PF_Arbitrary_COMPARE_FUNC: {
        PF_ArbCompareFuncParams& request = extra.u.compare_func_params;
        A_long& out = Answer(request.compareP);
        out = Handler(request.refconPV).Compare(request.a_arbH, request.b_arbH);
        break;
    }
    case PF_Arbitrary_PRINT_SIZE_FUNC: {
        PF_ArbPrintSizeFuncParams& request = extra.u.print_size_func_params;
        A_u_long& out = Answer(request.print_sizePLu);
        out = Handler(request.refconPV).GetPrintSize(request.arbH);
        break;
    }
    case PF_Arbitrary_PRINT_FUNC: {
        PF_ArbPrintFuncParams& request = extra.u.print_func_params;
        Handler(request.refconPV).Print(request.arbH, request.print_sizeLu, request.print_bufferPC);
        break;
    }
    case PF_Arbitrary_SCAN_FUNC: {
        PF_ArbScanFuncParams& request = extra.u.scan_func_params;
        PF_ArbitraryH& out = Answer(request.arbPH);
        out = Handler(request.refconPV).Scan(request.bytes_to_scanLu, request.bufPC);
        break;
    }
    // Unknown function codes are ignored; the request returns without an answer or an error.
    default:
        break;
    }
}

} // namespace ko
