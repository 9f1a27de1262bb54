/*
 * Wraps one script engine heap. Every engine entry runs through SafeCall, which wraps a protected
 * call in a setjmp point so that a fatal engine error longjmps back here instead of ending the
 * process. Each operation packs its arguments into a plain request struct and runs a small
 * callback inside the protected call, because engine frames are left with longjmp. After a fatal
 * error the context is marked broken: further SafeCalls fail, and the heap's memory is released by
 * HeapMemory instead of through the engine.
 */
#include <PluginBase/Script/JSContext.h>

#include <PluginBase/Exception.h>
#include <PluginBase/HostCall.h>
#include <PluginBase/Log.h>
#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/PluginBase.h>
#include <PluginBase/Script/ScriptException.h>

#include "Misc/PathUtf8.h"
#include "Script/HeapMemory.h"
#include "Script/ScriptClasses.h"
#include "Script/ScriptValueGetter.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace ko {
namespace {

// Where a fatal engine error returns to: the outermost engine entry of the thread. Plain data,
// as it is left by longjmp.
struct FatalEscape {
    std::jmp_buf jump;
    // The text is copied here so it outlives the heap that raised the error.
    char message[512];
};

// One per thread, since each thread has its own outermost engine entry.
thread_local FatalEscape* tFatalEscape = nullptr;

// The engine calls this when an error has no protected call to go to, and may not continue.
void OnFatalError(void* /*data*/, const char* message) noexcept
{
    FatalEscape* escape = tFatalEscape;
    if (escape == nullptr) {
        // Only a caller that bypassed SafeCall gets here; there is nowhere left to return to.
        LogErrorWithCallStack(message != nullptr ? message : "Fatal script engine error");
        std::abort();
    }
    // Truncated to 511 characters and always terminated.
    std::strncpy(escape->message, message != nullptr ? message : "no message", sizeof(escape->message) - 1);
    escape->message[sizeof(escape->message) - 1] = '\0';
    // Skips every frame in between without running destructors, which is why only plain data may
    // live there.
    std::longjmp(escape->jump, 1);
}

// Runs entry(data); false when the engine failed fatally inside it. Nested entries leave the
// escape to the outermost one, which holds no engine frames above it.
bool RunGuarded(void (*entry)(void*), void* data, FatalEscape& escape) noexcept
{
    // An outer entry already holds the escape, so a fatal error here jumps out to it.
    if (tFatalEscape != nullptr) {
        entry(data);
        return true;
    }
    tFatalEscape = &escape;
    // A nonzero return means OnFatalError jumped back here.
    if (setjmp(escape.jump) != 0) {
        // Cleared so that the next outermost entry installs its own escape.
        tFatalEscape = nullptr;
        return false;
    }
    entry(data);
    tFatalEscape = nullptr;
    return true;
}

struct SafeCallRequest {
    duk_context* context;
    duk_safe_call_function function;
    void* data;
    duk_idx_t argumentCount;
    duk_idx_t resultCount;
    duk_int_t result;
};

void RunSafeCall(void* data)
{
    auto* request = static_cast<SafeCallRequest*>(data);
    // Ordinary script errors are caught here; on failure the error value is left as the single
    // result.
    request->result = duk_safe_call(request->context, request->function, request->data, request->argumentCount,
                                    request->resultCount);
}

void RunDestroyHeap(void* context)
{
    duk_destroy_heap(static_cast<duk_context*>(context));
}

duk_ret_t DefineGlobals(duk_context* context, void* /*data*/)
{
    script::DefineVectorClasses(context);
    script::DefineValueGetterGlobal(context);
    return 0;
}

struct CompileRequest {
    std::string_view code;
    std::string_view fileName;
    duk_uint_t flags;
};

duk_ret_t CompileWithFileName(duk_context* context, void* data)
{
    const auto* request = static_cast<const CompileRequest*>(data);
    // duk_compile_lstring_filename takes the file name from the top of the stack and leaves the
    // compiled function in its place.
    duk_push_lstring(context, request->fileName.data(), request->fileName.size());
    duk_compile_lstring_filename(context, request->flags, request->code.data(), request->code.size());
    return 1;
}

struct GetterCallRequest {
    const char* name;
    const ParameterCurrentValueGetter* getter;
};

duk_ret_t PushGetter(duk_context* context, void* data)
{
    script::PushValueGetterObject(context, *static_cast<const GetterCallRequest*>(data)->getter);
    return 1;
}

duk_ret_t CallWithGetter(duk_context* context, void* data)
{
    const auto* request = static_cast<const GetterCallRequest*>(data);
    // The index the getter object will occupy once pushed.
    const duk_idx_t getter = duk_get_top(context);
    script::PushValueGetterObject(context, *request->getter);
    duk_get_global_string(context, request->name);
    // The copy becomes the function's only argument; the original stays at the getter index for
    // revoking.
    duk_dup(context, getter);
    const duk_int_t result = duk_pcall(context, 1);
    // Revoked whether the call succeeded or not, before any error is rethrown.
    script::RevokeValueGetterObject(context, getter);
    if (result != DUK_EXEC_SUCCESS) {
        // Rethrows so the enclosing safe call reports the script's error.
        return duk_throw(context);
    }
    return 0;
}

struct FunctionRequest {
    const char* name;
    duk_c_function function;
    duk_idx_t argumentCount;
};

duk_ret_t PutGlobalFunction(duk_context* context, void* data)
{
    const auto* request = static_cast<const FunctionRequest*>(data);
    duk_push_c_function(context, request->function, request->argumentCount);
    duk_put_global_string(context, request->name);
    return 0;
}

duk_ret_t ToStackText(duk_context* context, void* /*data*/)
{
    // Replaces the error value on top with its stack trace text.
    duk_to_stacktrace(context, -1);
    return 1;
}

} // namespace

JSContext::JSContext()
    : mMemory(std::make_unique<script::HeapMemory>())
    , mOwnsHeap(true)
{
    // mMemory is the data pointer given to each allocator callback.
    mContext = duk_create_heap(&script::HeapMemory::Allocate, &script::HeapMemory::Reallocate,
                               &script::HeapMemory::Free, mMemory.get(), &OnFatalError);
    if (mContext == nullptr) {
        KO_THROW(kErrOutOfMemory, "Failed to call duk_create_heap(...)");
    }
    try {
        if (!SafeCall(&DefineGlobals, nullptr, 0, 1)) {
            KO_THROW_SCRIPT(PopErrorStack(), "Failed to define the script classes");
        }
        // Clears the result DefineGlobals left, so the context starts with an empty stack.
        SetTop(0);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the heap is released here
        // first.
        DestroyHeap();
        throw;
    }
}

JSContext::JSContext(duk_context* context) noexcept
    : mContext(context)
{
}

JSContext::~JSContext()
{
    DestroyHeap();
}

void JSContext::DestroyHeap() noexcept
{
    if (!mOwnsHeap || mContext == nullptr) {
        return;
    }
    // A broken heap's structures cannot be trusted; its memory goes with mMemory.
    if (!mBroken) {
        // Guarded so that a fatal error while destroying the heap is logged instead of aborting.
        FatalEscape escape;
        if (!RunGuarded(&RunDestroyHeap, mContext, escape)) {
            LogErrorWithCallStack(escape.message);
        }
    }
    mContext = nullptr;
}

bool JSContext::SafeCall(duk_safe_call_function function, void* data, duk_idx_t argumentCount,
                         duk_idx_t resultCount)
{
    if (mBroken) {
        KO_FAIL("The script context is unusable after a fatal engine error");
    }
    // Preset to an error in case the call never stores a result.
    SafeCallRequest request{mContext, function, data, argumentCount, resultCount, DUK_EXEC_ERROR};
    FatalEscape escape;
    if (!RunGuarded(&RunSafeCall, &request, escape)) {
        mBroken = true;
        KO_FAIL("The script engine failed fatally: {}", escape.message);
    }
    return request.result == DUK_EXEC_SUCCESS;
}

std::string JSContext::PopErrorStack()
{
    std::string text = "Failed to read the script error";
    // Consumes the error on top and leaves one value, text or a new error, which is popped below.
    if (SafeCall(&ToStackText, nullptr, 1, 1)) {
        duk_size_t length = 0;
        const char* chars = duk_get_lstring(mContext, -1, &length);
        if (chars != nullptr) {
            text.assign(chars, length);
        }
    }
    SetTop(GetTop() - 1);
    return text;
}

duk_idx_t JSContext::GetTop() const
{
    return duk_get_top(mContext);
}

void JSContext::SetTop(duk_idx_t top)
{
    // Only shrinks the stack. A negative top, or one at or above the current top, is ignored; for
    // example, SetTop(5) at top 3 does nothing.
    if (top >= 0 && top < GetTop()) {
        duk_set_top(mContext, top);
    }
}

void JSContext::PCompile(const std::filesystem::path& path, duk_uint_t flags)
{
    // The loaded file is kept alive while the compile request views its text.
    const OwningPtr<TextFileInfo> file = GetPluginBase().GetTextFileLoader().Load(path);
    const std::string fileName = PathToUtf8(path);
    CompileRequest request{file->GetText(), fileName, flags};
    // On success the compiled function stays on the stack for the caller.
    if (!SafeCall(&CompileWithFileName, &request, 0, 1)) {
        KO_THROW_SCRIPT(PopErrorStack(),
                        "Failed to call duk_pcompile_lstring_filename(mContext, flags, code.data(), code.size())");
    }
}

void JSContext::PushValueGetter(const ParameterCurrentValueGetter& getter)
{
    GetterCallRequest request{nullptr, &getter};
    if (!SafeCall(&PushGetter, &request, 0, 1)) {
        KO_THROW_SCRIPT(PopErrorStack(), "Failed to push a value getter");
    }
}

bool JSContext::CallGlobalWithValueGetter(const std::string& name, const ParameterCurrentValueGetter& getter)
{
    GetterCallRequest request{name.c_str(), &getter};
    // On failure the error stays on top for the caller to read.
    if (!SafeCall(&CallWithGetter, &request, 0, 1)) {
        return false;
    }
    // Pops the single result CallWithGetter leaves.
    SetTop(GetTop() - 1);
    return true;
}

void JSContext::RegisterGlobalFunction(const char* name, duk_c_function function, duk_idx_t argumentCount)
{
    FunctionRequest request{name, function, argumentCount};
    if (!SafeCall(&PutGlobalFunction, &request, 0, 1)) {
        KO_THROW_SCRIPT(PopErrorStack(), "Failed to define the global function {}", name);
    }
    // Pops the placeholder result of PutGlobalFunction.
    SetTop(GetTop() - 1);
}

} // namespace ko
