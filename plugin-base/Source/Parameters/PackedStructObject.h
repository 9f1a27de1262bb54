#pragma once

#include <cstddef>
#include <string>

#include <duktape.h>

namespace ko {

class JSContext;

// The script object of one pack, held on the value stack of a script context while the pack is
// filled and written. Every access runs in a protected call; a script error raised by it (an
// accessor of the object, say) throws ko::ScriptException naming the member.
//
// The member value a Find returns data of is kept on the value stack until the next access, so
// that its data stays alive as long as the caller may use it; no script may run in between.
class PackedStructObject {
public:
    // A typed array or other buffer data held by a member.
    struct Array {
        bool isBufferData = false;
        unsigned char* data = nullptr;
        std::size_t byteLength = 0;
        // Elements as the script counts them.
        std::size_t length = 0;
    };

    struct Scalar {
        bool isNumber = false;
        double number = 0.0;
        // The value is the boolean true (not merely a value a condition takes as true).
        bool isTrue = false;
    };

    // Pushes the global of structName. Throws ko::Exception (512) when it is not an object.
    PackedStructObject(JSContext& script, const std::string& structName);
    ~PackedStructObject();
    PackedStructObject(const PackedStructObject&) = delete;
    PackedStructObject& operator=(const PackedStructObject&) = delete;

    void SetBool(const std::string& member, bool value);
    void SetNumber(const std::string& member, double value);
    // The hidden data of the vector or matrix instance the member holds, null when it holds no
    // instance with byteCount bytes of data.
    unsigned char* FindInstanceData(const std::string& member, std::size_t byteCount);
    Array FindArray(const std::string& member);
    Scalar ReadScalar(const std::string& member);

private:
    // Runs function with the object as its one argument; its result stays on the stack.
    void Run(duk_safe_call_function function, void* request, const std::string& member);

    JSContext& mScript;
    // Index of the object on the value stack.
    duk_idx_t mIndex;
    const std::string& mStructName;
};

} // namespace ko
