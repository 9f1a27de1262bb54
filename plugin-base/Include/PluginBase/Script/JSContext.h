#pragma once

#include <duktape.h>

#include <filesystem>
#include <memory>
#include <string>

namespace ko {

class ParameterCurrentValueGetter;

namespace script {
class HeapMemory;
}

// One heap of the script engine, prepared for pack scripts: the classes vec2, vec3, vec4 and mat4x4
// and the global ParameterCurrentValueGetter. A context and everything in it belongs to one thread.
//
// The engine unwinds script errors with longjmp, so nothing here lets a C++ exception or an object
// with a destructor cross an engine frame: every engine call that can fail runs inside SafeCall,
// whose callback keeps to plain data. A fatal engine error ends that call with a ko::Exception and
// leaves the context broken; its heap is then never touched again, only its memory is released.
class JSContext {
public:
    // A new heap with the classes and the getter global. Throws ko::Exception when the engine has no
    // memory for it and ko::ScriptException when the globals cannot be defined.
    JSContext();
    // Wraps context, which stays owned by whoever made it.
    explicit JSContext(duk_context* context) noexcept;
    ~JSContext();
    JSContext(const JSContext&) = delete;
    JSContext& operator=(const JSContext&) = delete;

    duk_context* GetContext() const { return mContext; }
    // The engine failed fatally inside one of this context's calls; it must not be used again.
    bool IsBroken() const { return mBroken; }

    // Compiles the embedded text file at path (from the current plug-in's registry) as a program
    // and leaves the compiled function on the value stack. Throws ko::ScriptException with the
    // engine's error text on a syntax error, ko::Exception for a path that is not registered.
    void PCompile(const std::filesystem::path& path, duk_uint_t flags);

    // Pushes a new script object through which scripts read the values of getter (method Get). The
    // getter must outlive every use of the object.
    void PushValueGetter(const ParameterCurrentValueGetter& getter);

    // Calls the global function name with a new value getter object for getter as its one argument
    // and drops the result. Once the call has returned, the object refuses every use, so a script
    // that keeps it cannot reach the getter after it is gone. False when the call raised a script
    // error, which is then left on the value stack.
    bool CallGlobalWithValueGetter(const std::string& name, const ParameterCurrentValueGetter& getter);

    // Defines a native function as a global of this name.
    void RegisterGlobalFunction(const char* name, duk_c_function function, duk_idx_t argumentCount);

    // Runs function in a protected call with the top argumentCount values as its arguments, leaving
    // resultCount values. The function runs in the caller's value stack frame: it finds its
    // arguments at the top, not at index 0. False when it raised a script error: the first result is then the error.
    // The function must leave no C++ object with a destructor alive across an engine call and must
    // not throw. Throws ko::Exception (512) on a fatal engine error or on a broken context.
    bool SafeCall(duk_safe_call_function function, void* data, duk_idx_t argumentCount, duk_idx_t resultCount);

    // Takes the script error off the top of the value stack and returns its text: an error object's
    // stack trace, any other value as text.
    std::string PopErrorStack();

    duk_idx_t GetTop() const;
    // Drops the values above index top.
    void SetTop(duk_idx_t top);

private:
    void DestroyHeap() noexcept;

    std::unique_ptr<script::HeapMemory> mMemory;
    duk_context* mContext = nullptr;
    bool mOwnsHeap = false;
    bool mBroken = false;
};

} // namespace ko
