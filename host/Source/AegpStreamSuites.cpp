// The stream suites: the effect's parameter streams, their values, names and flags, and the
// streams of layers.

#include "AegpThunks.h"

#include <fmt/format.h>
#include <utf8cpp/utf8.h>

#include <iterator>

namespace host {
namespace {

using Record = AegpThunks::Record;

// A stream record stores an index into the project's effect streams. The result points at that
// entry, or is null when the handle is not a live "stream" record.
EffectStream* FindStream(AEGP_StreamRefH stream, const char* operation)
{
    const Record* record = AegpThunks::Find(stream, "stream", operation);
    return record ? &AegpThunks::GetProject().EffectStreams()[static_cast<std::size_t>(record->mStream)] : nullptr;
}

std::string StreamValueKind(AEGP_StreamRefH stream)
{
    // Value records use a kind named after the stream handle's address. This lets
    // DisposeStreamValue find them from the streamH field of a value.
    return fmt::format("value of stream {}", fmt::ptr(stream));
}

A_Err GetNewEffectStreamByIndex(AEGP_PluginID, AEGP_EffectRefH effect, PF_ParamIndex index, AEGP_StreamRefH* stream)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Stream Suite.AEGP_GetNewEffectStreamByIndex")) {
        return failure;
    }
    // The effect handle must be a live "effect" record, like those GetNewEffectForEffect makes.
    if (!AegpThunks::Find(effect, "effect", "Get a stream")) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The parameter index selects an effect stream directly. Negative indices and indices at or
    // past the stream count are rejected.
    if (index < 0 || static_cast<std::size_t>(index) >= AegpThunks::GetProject().EffectStreams().size()) {
        return PF_Err_INVALID_INDEX;
    }
    Record& record = AegpThunks::Make("stream");
    record.mStream = index;
    *stream = static_cast<AEGP_StreamRefH>(record.mHandle);
    return 0;
}

template <int Version>
A_Err DisposeStream(AEGP_StreamRefH stream)
{
    const A_Err failure = AegpThunks::Fault("AEGP Stream Suite.AEGP_DisposeStream");
    // The version only changes the call name given to Release, so each registered stream suite
    // reports its own version.
    AegpThunks::Release(stream, "stream", "Dispose", fmt::format("AEGP Stream Suite {}.AEGP_DisposeStream", Version));
    return failure;
}

A_Err GetStreamName(AEGP_PluginID, AEGP_StreamRefH stream, A_Boolean, AEGP_MemHandle* name)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Stream Suite.AEGP_GetStreamName")) {
        return failure;
    }
    const EffectStream* found = FindStream(stream, "Get the name");
    if (!found) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::u16string utf16;
    // The stored UTF-8 name is converted to UTF-16 for the returned memory handle.
    utf8::utf8to16(found->mName.begin(), found->mName.end(), std::back_inserter(utf16));
    *name = AegpThunks::NewUtf16Memory(utf16);
    return 0;
}

// Each value handed out is in the books under its stream until disposed of.
A_Err GetNewStreamValue(AEGP_PluginID, AEGP_StreamRefH stream, AEGP_LTimeMode, const A_Time*, A_Boolean,
                        AEGP_StreamValue2* value)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Stream Suite.AEGP_GetNewStreamValue")) {
        return failure;
    }
    const EffectStream* found = FindStream(stream, "Get a value");
    if (!found) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Each call makes a new record of the stream's value kind, so two values fetched before
    // disposal leave two records. The mode, time and other arguments are ignored.
    AegpThunks::Make(StreamValueKind(stream));
    value->streamH = stream;
    value->val = found->mValue;
    return 0;
}

template <int Version>
A_Err DisposeStreamValue(AEGP_StreamValue2* value)
{
    const A_Err failure = AegpThunks::Fault("AEGP Stream Suite.AEGP_DisposeStreamValue");
    const std::string kind = StreamValueKind(value->streamH);
    const std::string call = fmt::format("AEGP Stream Suite {}.AEGP_DisposeStreamValue", Version);
    // The search matches any live record of the kind, not one tied to this value. When several
    // values of one stream are outstanding, each call releases one of them. With none live, a null
    // handle goes to Release.
    const Record* live = AegpThunks::FindLive(kind);
    AegpThunks::Release(live ? live->mHandle : nullptr, kind, "Dispose", call);
    return failure;
}

A_Err SetStreamValue(AEGP_PluginID, AEGP_StreamRefH stream, AEGP_StreamValue2* value)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Stream Suite.AEGP_SetStreamValue")) {
        return failure;
    }
    EffectStream* found = FindStream(stream, "Set the value");
    if (!found) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Only the stream's stored value changes. The value's streamH field is not read.
    found->mValue = value->val;
    return 0;
}

A_Err GetLayerStreamValue(AEGP_LayerH layer, AEGP_LayerStream stream, AEGP_LTimeMode, const A_Time*, A_Boolean,
                          AEGP_StreamVal2* value, A_long*)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Stream Suite.AEGP_GetLayerStreamValue")) {
        return failure;
    }
    // Layer streams are looked up in the layer's own map, ignoring time and mode. A stream the
    // layer lacks is a bad parameter.
    const auto& streams = reinterpret_cast<const Layer*>(layer)->mStreams;
    const auto found = streams.find(stream);
    if (found == streams.end()) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *value = found->second;
    return 0;
}

template <int Version>
constexpr AEGP_StreamSuite MakeStreamSuite()
{
    // The functions are in the order of the suite's fields. Only the two dispose functions depend
    // on Version.
    return {kGuarded<&GetNewEffectStreamByIndex>, kGuarded<&DisposeStream<Version>>,      kGuarded<&GetStreamName>,      kGuarded<&GetNewStreamValue>,
            kGuarded<&DisposeStreamValue<Version>>, kGuarded<&SetStreamValue>, kGuarded<&GetLayerStreamValue>};
}

const AEGP_StreamSuite kStreamSuite7 = MakeStreamSuite<7>();
const AEGP_StreamSuite kStreamSuite9 = MakeStreamSuite<9>();
const AEGP_StreamSuite kStreamSuite10 = MakeStreamSuite<10>();

// ---- AEGP Dynamic Stream Suite ------------------------------------------------------------------

A_Err SetStreamName(AEGP_StreamRefH stream, const A_UTF16Char* name)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Dynamic Stream Suite.AEGP_SetStreamName")) {
        return failure;
    }
    EffectStream* found = FindStream(stream, "Set the name");
    if (!found) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::u16string utf16;
    // The name must be zero-terminated. It replaces the stored name after conversion to UTF-8.
    for (const A_UTF16Char* unit = name; *unit != 0; ++unit) {
        utf16 += static_cast<char16_t>(*unit);
    }
    found->mName.clear();
    utf8::utf16to8(utf16.begin(), utf16.end(), std::back_inserter(found->mName));
    return 0;
}

A_Err GetDynamicStreamFlags(AEGP_StreamRefH stream, AEGP_DynStreamFlags* flags)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Dynamic Stream Suite.AEGP_GetDynamicStreamFlags")) {
        return failure;
    }
    const EffectStream* found = FindStream(stream, "Get the flags");
    if (!found) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *flags = found->mFlags;
    return 0;
}

A_Err SetDynamicStreamFlag(AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean, A_Boolean set)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Dynamic Stream Suite.AEGP_SetDynamicStreamFlag")) {
        return failure;
    }
    EffectStream* found = FindStream(stream, "Set a flag");
    if (!found) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Only the bits in flag change. The second boolean argument is ignored.
    found->mFlags = set ? (found->mFlags | flag) : (found->mFlags & ~flag);
    return 0;
}

const AEGP_DynamicStreamSuite kDynamicStreamSuite{kGuarded<&SetStreamName>, kGuarded<&GetDynamicStreamFlags>, kGuarded<&SetDynamicStreamFlag>};

} // namespace

// Stream suite versions 7, 9 and 10 each get their own table, differing only in their dispose
// functions.
void AddStreamSuites(EffectHost& host)
{
    host.AddSuite(kAEGPStreamSuite7, &kStreamSuite7);
    host.AddSuite(kAEGPStreamSuite9, &kStreamSuite9);
    host.AddSuite(kAEGPStreamSuite10, &kStreamSuite10);
    host.AddSuite(kAEGPDynamicStreamSuite5, &kDynamicStreamSuite);
}

} // namespace host
