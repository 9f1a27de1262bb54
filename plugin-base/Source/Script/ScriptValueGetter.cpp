/*
 * Exposes a host parameter getter to scripts as an object whose Get method reads the current value
 * of one parameter. DefineValueGetterGlobal installs a global whose prototype holds Get.
 * PushValueGetterObject makes objects that share that prototype, each carrying the getter's
 * address in a hidden buffer, and RevokeValueGetterObject zeroes that buffer. Get reads the value
 * inside a noexcept step that turns C++ exceptions into plain answer data. Only afterwards does it
 * push the result or raise the script error, so no C++ exception or local string is live when the
 * engine takes over.
 */
#include "Script/ScriptValueGetter.h"

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterDescription.h>

#include "Misc/PathUtf8.h"

#include <cstring>
#include <exception>
#include <string>

namespace ko::script {
namespace {

// The global under which the prototype holding Get is stored; PushValueGetterObject reads it back
// to give new objects that prototype.
constexpr const char* kGlobalName = "ParameterCurrentValueGetter";
// Holds a pointer-sized engine buffer with the getter's address, or null once revoked.
constexpr const char* kPointerKey = DUK_HIDDEN_SYMBOL("ptr");

// A parameter value read on the system side, carried back into the engine frames as plain data.
struct ParameterAnswer {
    // Failed carries failure text. Null is pushed for parameter types that have no script form.
    enum class Kind { Failed, Null, Number, Boolean, Vec2, Vec3, Text };

    Kind kind = Kind::Null;
    double number = 0.0;
    bool boolean = false;
    // Vec2 answers use only the first two entries.
    float vector[3] = {};
    char failure[1024] = {};
};

// Text answers wait here while the engine copies them: no string may live in an engine frame.
thread_local std::string tAnswerText;

void Fail(ParameterAnswer& answer, const char* message) noexcept
{
    answer.kind = ParameterAnswer::Kind::Failed;
    // Copies at most 1023 bytes, so longer messages are cut. The array starts zero-filled, which
    // keeps the text terminated.
    std::strncpy(answer.failure, message, sizeof(answer.failure) - 1);
}

void ReadValue(const ParameterCurrentValueGetter& getter, int32_t position, ParameterAnswer& answer)
{
    using Kind = ParameterAnswer::Kind;
    // The description's value type picks the getter call. Int and popup values are widened to
    // double, since scripts see only numbers.
    switch (getter.GetDescription(position).valueType) {
    case ParameterValueType::Int:
        answer.kind = Kind::Number;
        answer.number = getter.GetInt(position);
        break;
    case ParameterValueType::Double:
        answer.kind = Kind::Number;
        answer.number = getter.GetDouble(position);
        break;
    case ParameterValueType::Popup:
        answer.kind = Kind::Number;
        answer.number = getter.GetPopup(position);
        break;
    case ParameterValueType::Vec2: {
        const glm::vec2 value = getter.GetVec2(position);
        answer.kind = Kind::Vec2;
        answer.vector[0] = value.x;
        answer.vector[1] = value.y;
        break;
    }
    case ParameterValueType::Vec3: {
        const glm::vec3 value = getter.GetVec3(position);
        answer.kind = Kind::Vec3;
        answer.vector[0] = value.x;
        answer.vector[1] = value.y;
        answer.vector[2] = value.z;
        break;
    }
    case ParameterValueType::Bool:
        answer.kind = Kind::Boolean;
        answer.boolean = getter.GetBool(position);
        break;
    case ParameterValueType::FilePath:
        // File paths and custom values are stored in tAnswerText, and PushAnswer copies them from
        // there.
        tAnswerText = PathToUtf8(getter.GetFilePath(position, true));
        answer.kind = Kind::Text;
        break;
    case ParameterValueType::Custom:
        tAnswerText = getter.GetCustom(position);
        answer.kind = Kind::Text;
        break;
    default:
        // Value types not handled above answer null rather than fail.
        answer.kind = Kind::Null;
        break;
    }
}

// The system side of Get: every failure becomes the answer's text.
void AnswerParameter(const ParameterCurrentValueGetter& getter, int32_t position, ParameterAnswer& answer) noexcept
{
    // Catching here keeps C++ exceptions from passing through the engine's frames; Get raises the
    // script error after this returns.
    try {
        ReadValue(getter, position, answer);
    } catch (const std::exception& e) {
        Fail(answer, e.what());
    } catch (...) {
        Fail(answer, "Unknown failure while reading a parameter");
    }
}

// Truncates a script number to a position; numbers that name no position give -1, which the
// description lookup refuses.
int32_t ToPosition(double number)
{
    // The negated range test also sends NaN to -1. The bounds admit every number that truncates
    // into int32, e.g. -2147483648.9 gives -2147483648.
    if (!(number > -2147483649.0 && number < 2147483648.0)) {
        return -1;
    }
    return static_cast<int32_t>(number);
}

void PushVector(duk_context* context, const char* className, const float* values, int count)
{
    // Looks up the class constructor by its global name and calls it with count numbers, leaving
    // the new instance on the stack.
    duk_get_global_string(context, className);
    for (int i = 0; i < count; ++i) {
        duk_push_number(context, values[i]);
    }
    duk_new(context, count);
}

void PushAnswer(duk_context* context, const ParameterAnswer& answer)
{
    using Kind = ParameterAnswer::Kind;
    switch (answer.kind) {
    case Kind::Number:
        duk_push_number(context, answer.number);
        break;
    case Kind::Boolean:
        duk_push_boolean(context, answer.boolean);
        break;
    case Kind::Vec2:
        PushVector(context, "vec2", answer.vector, 2);
        break;
    case Kind::Vec3:
        PushVector(context, "vec3", answer.vector, 3);
        break;
    case Kind::Text:
        // The engine copies the bytes, so the next Get may overwrite tAnswerText.
        duk_push_lstring(context, tAnswerText.data(), tAnswerText.size());
        break;
    default:
        duk_push_null(context);
        break;
    }
}

// The getter cell of this; null when this is no value getter object.
void* FindThisCell(duk_context* context)
{
    // Values pushed here stay on the stack; Get's return of 1 hands back only the value it pushes
    // last.
    duk_push_this(context);
    if (!duk_is_object(context, -1)) {
        return nullptr;
    }
    duk_get_prop_string(context, -1, kPointerKey);
    duk_size_t size = 0;
    void* cell = duk_get_buffer(context, -1, &size);
    // No buffer, or a buffer of another size, counts as no getter object.
    return size == sizeof(const ParameterCurrentValueGetter*) ? cell : nullptr;
}

duk_ret_t Get(duk_context* context)
{
    // The checks run in this order: the argument's type, then the receiver, then revocation. Each
    // one raises a TypeError.
    if (!duk_is_number(context, 0)) {
        return duk_type_error(context, "Get expects a parameter position");
    }
    const int32_t position = ToPosition(duk_get_number(context, 0));
    void* cell = FindThisCell(context);
    if (cell == nullptr) {
        return duk_type_error(context, "Get called on an object that is not a value getter");
    }
    const ParameterCurrentValueGetter* getter = nullptr;
    // memcpy reads the address without needing the buffer to be aligned for a pointer.
    std::memcpy(&getter, cell, sizeof(getter));
    if (getter == nullptr) {
        return duk_type_error(context, "The value getter is used after the call that received it");
    }
    ParameterAnswer answer;
    AnswerParameter(*getter, position, answer);
    if (answer.kind == ParameterAnswer::Kind::Failed) {
        // The failure text goes in as the argument of %s, so percent signs in it are not read as
        // format directives.
        return duk_error(context, DUK_ERR_ERROR, "%s", answer.failure);
    }
    PushAnswer(context, answer);
    return 1;
}

} // namespace

void DefineValueGetterGlobal(duk_context* context)
{
    // The stack holds the global object and then its prototype. Get is put on the prototype, the
    // prototype becomes the global's prototype, and the global object is stored.
    duk_push_object(context);
    duk_push_object(context);
    duk_push_c_function(context, Get, 1);
    duk_put_prop_string(context, -2, "Get");
    duk_set_prototype(context, -2);
    duk_put_global_string(context, kGlobalName);
}

void PushValueGetterObject(duk_context* context, const ParameterCurrentValueGetter& getter)
{
    // The new object takes the global's prototype so that it finds Get. The global itself is
    // popped, leaving the new object on top.
    duk_push_object(context);
    duk_get_global_string(context, kGlobalName);
    duk_get_prototype(context, -1);
    duk_set_prototype(context, -3);
    duk_pop(context);
    const ParameterCurrentValueGetter* pointer = &getter;
    // The fixed buffer holds the address bytes and is stored under the hidden key, out of reach of
    // script property names.
    std::memcpy(duk_push_fixed_buffer(context, sizeof(pointer)), &pointer, sizeof(pointer));
    duk_put_prop_string(context, -2, kPointerKey);
}

void RevokeValueGetterObject(duk_context* context, duk_idx_t index)
{
    // index is resolved before the property is pushed, and the final pop restores the stack. A
    // missing buffer, or one of the wrong size, is left alone.
    duk_get_prop_string(context, index, kPointerKey);
    duk_size_t size = 0;
    void* cell = duk_get_buffer(context, -1, &size);
    if (cell != nullptr && size == sizeof(const ParameterCurrentValueGetter*)) {
        std::memset(cell, 0, size);
    }
    duk_pop(context);
}

} // namespace ko::script
