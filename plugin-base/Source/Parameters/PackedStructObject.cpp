/*
 * Gives C++ access to one global script object on a Duktape value stack, and runs every engine
 * step in a protected call. The constructor pushes the global at the stack's current top and
 * remembers that index. Each access then trims the stack to just above that index, duplicates the
 * object as the call's single argument and runs a small engine function, whose result stays on the
 * stack. Requests are plain structs passed through the call's void pointer, carrying inputs in and
 * findings out. The destructor trims the stack back to the index, dropping both the object and the
 * last result.
 */
#include "Parameters/PackedStructObject.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Script/JSContext.h>
#include <PluginBase/Script/ScriptException.h>

#include "Script/ScriptClasses.h"

namespace ko {
namespace {

// The engine side of each access: plain data in, plain data out. The object is the one argument,
// on top of the caller's value stack frame, which the protected call shares.

struct GlobalRequest {
    const char* name;
    bool isObject;
};

// Functions are objects to the engine too, so they are excluded here. The pushed value is the
// call's one result, which leaves it at the object's index.
duk_ret_t PushGlobal(duk_context* context, void* data)
{
    auto* request = static_cast<GlobalRequest*>(data);
    duk_get_global_string(context, request->name);
    request->isObject = duk_is_object(context, -1) && !duk_is_function(context, -1);
    return 1;
}

struct SetRequest {
    const char* member;
    bool isBoolean;
    bool boolean;
    double number;
};

// The argument is the only value on the call's frame, so the top index is the object. The property
// write consumes the pushed value.
duk_ret_t SetMember(duk_context* context, void* data)
{
    const auto* request = static_cast<const SetRequest*>(data);
    const duk_idx_t object = duk_get_top_index(context);
    if (request->isBoolean) {
        duk_push_boolean(context, request->boolean);
    } else {
        duk_push_number(context, request->number);
    }
    duk_put_prop_string(context, object, request->member);
    return 0;
}

struct InstanceRequest {
    const char* member;
    duk_size_t byteCount;
    unsigned char* data;
};

// The member value is returned so that it stays on the stack, which keeps the instance data alive
// until the next access.
duk_ret_t FindMemberInstance(duk_context* context, void* data)
{
    auto* request = static_cast<InstanceRequest*>(data);
    duk_get_prop_string(context, -1, request->member);
    request->data = script::FindInstanceData(context, -1, request->byteCount);
    return 1;
}

struct ArrayRequest {
    const char* member;
    PackedStructObject::Array array;
};

duk_ret_t FindMemberArray(duk_context* context, void* data)
{
    auto* request = static_cast<ArrayRequest*>(data);
    duk_get_prop_string(context, -1, request->member);
    // A member without buffer data leaves the Array at its defaults, with isBufferData false.
    if (!duk_is_buffer_data(context, -1)) {
        return 1;
    }
    duk_size_t byteLength = 0;
    request->array.isBufferData = true;
    request->array.data = static_cast<unsigned char*>(duk_get_buffer_data(context, -1, &byteLength));
    request->array.byteLength = byteLength;
    // byteLength counts bytes and length counts elements, so a Float32Array of 4 elements gives 16
    // and 4.
    request->array.length = duk_get_length(context, -1);
    return 1;
}

struct ScalarRequest {
    const char* member;
    PackedStructObject::Scalar scalar;
};

duk_ret_t ReadMember(duk_context* context, void* data)
{
    auto* request = static_cast<ScalarRequest*>(data);
    duk_get_prop_string(context, -1, request->member);
    // number is read even when the value is not a number, so callers must check isNumber before
    // using it.
    request->scalar.isNumber = duk_is_number(context, -1);
    request->scalar.number = duk_get_number(context, -1);
    request->scalar.isTrue = duk_is_boolean(context, -1) && duk_get_boolean(context, -1);
    return 1;
}

} // namespace

// mIndex is taken before the push, so it is the index at which the global lands.
PackedStructObject::PackedStructObject(JSContext& script, const std::string& structName)
    : mScript(script)
    , mIndex(script.GetTop())
    , mStructName(structName)
{
    GlobalRequest request{structName.c_str(), false};
    if (!mScript.SafeCall(&PushGlobal, &request, 0, 1)) {
        KO_THROW_SCRIPT(mScript.PopErrorStack(), "Failed to read the script object of struct {}", structName);
    }
    if (!request.isObject) {
        // Dropping the pushed non-object before throwing leaves the stack as the caller had it.
        mScript.SetTop(mIndex);
        KO_FAIL("The pack scripts define no object for struct {}", structName);
    }
}

PackedStructObject::~PackedStructObject()
{
    mScript.SetTop(mIndex);
}

void PackedStructObject::Run(duk_safe_call_function function, void* request, const std::string& member)
{
    // Setting the top to just above the object drops the previous access's result. This ends the
    // lifetime of any data a Find returned from that result.
    mScript.SetTop(mIndex + 1);
    // The copy is consumed as the call's argument, so the object at mIndex stays in place for
    // later accesses.
    duk_dup(mScript.GetContext(), mIndex);
    if (!mScript.SafeCall(function, request, 1, 1)) {
        KO_THROW_SCRIPT(mScript.PopErrorStack(), "Failed to access member {} of struct {}", member, mStructName);
    }
}

void PackedStructObject::SetBool(const std::string& member, bool value)
{
    SetRequest request{member.c_str(), true, value, 0.0};
    Run(&SetMember, &request, member);
}

void PackedStructObject::SetNumber(const std::string& member, double value)
{
    SetRequest request{member.c_str(), false, false, value};
    Run(&SetMember, &request, member);
}

unsigned char* PackedStructObject::FindInstanceData(const std::string& member, std::size_t byteCount)
{
    InstanceRequest request{member.c_str(), byteCount, nullptr};
    Run(&FindMemberInstance, &request, member);
    return request.data;
}

PackedStructObject::Array PackedStructObject::FindArray(const std::string& member)
{
    ArrayRequest request{member.c_str(), {}};
    Run(&FindMemberArray, &request, member);
    return request.array;
}

PackedStructObject::Scalar PackedStructObject::ReadScalar(const std::string& member)
{
    ScalarRequest request{member.c_str(), {}};
    Run(&ReadMember, &request, member);
    return request.scalar;
}

} // namespace ko
