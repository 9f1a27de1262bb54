// The script classes vec2, vec3, vec4 and mat4x4. Everything here runs inside engine frames, which
// unwind with longjmp: only plain data lives in these functions, and nothing throws.
#include "Script/ScriptClasses.h"

#include <PluginBase/Parameters/HostValueConversions.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstring>

namespace ko::script {
namespace {

// A hidden symbol, so scripts do not see the data as an ordinary property.
constexpr const char* kDataKey = DUK_HIDDEN_SYMBOL("data");
constexpr const char* kMatrixClass = "mat4x4";
constexpr std::array<const char*, 4> kComponentNames{"x", "y", "z", "w"};
// Indexed by component count; entries 0 and 1 are never used.
constexpr std::array<const char*, 5> kVectorClasses{nullptr, nullptr, "vec2", "vec3", "vec4"};

// Accessor functions carry their vector's component count and their component in their magic.
constexpr int kMagicComponents = 8;

// Components become accessors that scripts can reconfigure but that do not show up when
// enumerating.
constexpr duk_uint_t kAccessorFlags = DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER |
    DUK_DEFPROP_SET_CONFIGURABLE | DUK_DEFPROP_CLEAR_ENUMERABLE;

// memcpy makes no alignment assumption about the engine's buffer.
float ReadFloat(const unsigned char* data, int component)
{
    float value = 0.0f;
    std::memcpy(&value, data + component * sizeof(float), sizeof(float));
    return value;
}

void WriteFloat(unsigned char* data, int component, float value)
{
    std::memcpy(data + component * sizeof(float), &value, sizeof(float));
}

float ArgumentAsFloat(duk_context* context, duk_idx_t index)
{
    // duk_to_number coerces the argument in place and can run script code through valueOf.
    return ToHostFloat(duk_to_number(context, index));
}

glm::vec3 ArgumentsAsVec3(duk_context* context)
{
    // Converted one by one, in argument order, as script code would.
    const float x = ArgumentAsFloat(context, 0);
    const float y = ArgumentAsFloat(context, 1);
    const float z = ArgumentAsFloat(context, 2);
    return {x, y, z};
}

unsigned char* RequireData(duk_context* context, duk_idx_t index, duk_size_t byteCount, const char* className)
{
    unsigned char* data = FindInstanceData(context, index, byteCount);
    if (data == nullptr) {
        (void)duk_type_error(context, "not a %s", className);
    }
    return data;
}

unsigned char* RequireThisData(duk_context* context, duk_size_t byteCount, const char* className)
{
    duk_push_this(context);
    unsigned char* data = RequireData(context, -1, byteCount, className);
    // Removes the pushed this, leaving the stack as it was.
    duk_pop(context);
    return data;
}

void RequireConstructorCall(duk_context* context, const char* className)
{
    if (!duk_is_constructor_call(context)) {
        (void)duk_type_error(context, "%s must be called with new", className);
    }
}

// Sets the hidden data of this to byteCount bytes from values.
void AttachData(duk_context* context, const void* values, duk_size_t byteCount)
{
    duk_push_this(context);
    // Stack: this, then the new buffer, so this sits at -2 when the property is stored.
    void* data = duk_push_fixed_buffer(context, byteCount);
    std::memcpy(data, values, byteCount);
    duk_put_prop_string(context, -2, kDataKey);
    duk_pop(context);
}

void PushNumbers(duk_context* context, const unsigned char* data, int count)
{
    duk_push_array(context);
    for (int i = 0; i < count; ++i) {
        // Each float widens to a double on the way into the script.
        duk_push_number(context, ReadFloat(data, i));
        duk_put_prop_index(context, -2, static_cast<duk_uarridx_t>(i));
    }
}

void PutMethod(duk_context* context, const char* name, duk_c_function function, duk_idx_t argumentCount, int magic)
{
    // The target object must be at -1 before the call; afterwards it is at -1 again.
    duk_push_c_function(context, function, argumentCount);
    duk_set_magic(context, -1, magic);
    duk_put_prop_string(context, -2, name);
}

// Vectors: the magic of the constructor and of the methods is the component count.

duk_ret_t ConstructVector(duk_context* context)
{
    // The magic is the component count, 2 to 4.
    const int count = duk_get_current_magic(context);
    RequireConstructorCall(context, kVectorClasses[count]);
    std::array<float, 4> values{};
    for (int i = 0; i < count; ++i) {
        // The constructor is registered with count arguments, so missing ones are undefined and
        // reach ToHostFloat as NaN.
        values[i] = ArgumentAsFloat(context, i);
    }
    // count floats, for example 12 bytes for a vec3.
    AttachData(context, values.data(), count * sizeof(float));
    return 0;
}

duk_ret_t GetVectorComponent(duk_context* context)
{
    const int magic = duk_get_current_magic(context);
    // For example, a vec3's z has magic 3 × 8 + 2 = 26; 26 / 8 gives 3 components, and 26 % 8
    // gives component 2.
    const int count = magic / kMagicComponents;
    const unsigned char* data = RequireThisData(context, count * sizeof(float), kVectorClasses[count]);
    duk_push_number(context, ReadFloat(data, magic % kMagicComponents));
    return 1;
}

duk_ret_t SetVectorComponent(duk_context* context)
{
    const int magic = duk_get_current_magic(context);
    const int count = magic / kMagicComponents;
    // Unlike the constructor, the setter rejects non-numbers instead of coercing them.
    if (!duk_is_number(context, 0)) {
        return duk_type_error(context, "%s components must be numbers", kVectorClasses[count]);
    }
    unsigned char* data = RequireThisData(context, count * sizeof(float), kVectorClasses[count]);
    WriteFloat(data, magic % kMagicComponents, ToHostFloat(duk_get_number(context, 0)));
    return 0;
}

duk_ret_t GetLength(duk_context* context)
{
    // The magic is the component count, or 16 for matrices.
    duk_push_int(context, duk_get_current_magic(context));
    return 1;
}

duk_ret_t VectorToJSON(duk_context* context)
{
    const int count = duk_get_current_magic(context);
    const unsigned char* data = RequireThisData(context, count * sizeof(float), kVectorClasses[count]);
    PushNumbers(context, data, count);
    return 1;
}

void DefineVectorClass(duk_context* context, int count)
{
    // Stack: constructor, then the prototype object pushed below.
    duk_push_c_function(context, ConstructVector, count);
    duk_set_magic(context, -1, count);
    duk_push_object(context);
    for (int i = 0; i < count; ++i) {
        duk_push_string(context, kComponentNames[i]);
        duk_push_c_function(context, GetVectorComponent, 0);
        duk_set_magic(context, -1, count * kMagicComponents + i);
        duk_push_c_function(context, SetVectorComponent, 1);
        duk_set_magic(context, -1, count * kMagicComponents + i);
        // Stack: constructor, prototype, key, getter, setter, so the prototype is at -4.
        duk_def_prop(context, -4, kAccessorFlags);
    }
    PutMethod(context, "length", GetLength, 0, count);
    PutMethod(context, "toJSON", VectorToJSON, 0, count);
    // The prototype goes onto the constructor, and the constructor becomes a global.
    duk_put_prop_string(context, -2, "prototype");
    duk_put_global_string(context, kVectorClasses[count]);
}

// Matrices: column-major, as the vector library keeps them; products put the current matrix on
// the left.

glm::mat4 ReadMatrix(const unsigned char* data)
{
    glm::mat4 matrix;
    std::memcpy(&matrix, data, kMat4x4Bytes);
    return matrix;
}

void WriteMatrix(unsigned char* data, const glm::mat4& matrix)
{
    std::memcpy(data, &matrix, kMat4x4Bytes);
}

glm::mat4 RequireMatrix(duk_context* context, duk_idx_t index)
{
    return ReadMatrix(RequireData(context, index, kMat4x4Bytes, kMatrixClass));
}

unsigned char* RequireThisMatrixData(duk_context* context)
{
    return RequireThisData(context, kMat4x4Bytes, kMatrixClass);
}

void PushNewMatrix(duk_context* context, const glm::mat4& matrix)
{
    // The constructor is looked up by its global name each time. RequireData then checks that the
    // new object carries matrix data.
    duk_get_global_string(context, kMatrixClass);
    duk_new(context, 0);
    // The new matrix remains on the stack as the caller's result.
    WriteMatrix(RequireData(context, -1, kMat4x4Bytes, kMatrixClass), matrix);
}

glm::vec3 AxisOf(int axis)
{
    glm::vec3 result(0.0f);
    result[axis] = 1.0f;
    return result;
}

duk_ret_t ConstructMatrix(duk_context* context)
{
    RequireConstructorCall(context, kMatrixClass);
    // A new matrix starts as all zeros, not as the identity.
    const glm::mat4 zero(0.0f);
    AttachData(context, &zero, kMat4x4Bytes);
    return 0;
}

duk_ret_t MakeIdentity(duk_context* context)
{
    PushNewMatrix(context, glm::mat4(1.0f));
    return 1;
}

duk_ret_t MakeScale(duk_context* context)
{
    // Registered on the constructor, so it is called as mat4x4.makeScale(x, y, z) and needs no
    // this.
    PushNewMatrix(context, glm::scale(glm::mat4(1.0f), ArgumentsAsVec3(context)));
    return 1;
}

// The magic is the axis: 0 x, 1 y, 2 z.
duk_ret_t MakeRotate(duk_context* context)
{
    const float angle = ArgumentAsFloat(context, 0);
    // glm takes the angle in radians.
    PushNewMatrix(context, glm::rotate(glm::mat4(1.0f), angle, AxisOf(duk_get_current_magic(context))));
    return 1;
}

duk_ret_t MakeTranslate(duk_context* context)
{
    PushNewMatrix(context, glm::translate(glm::mat4(1.0f), ArgumentsAsVec3(context)));
    return 1;
}

duk_ret_t MatrixToJSON(duk_context* context)
{
    PushNumbers(context, RequireThisMatrixData(context), 16);
    return 1;
}

duk_ret_t MakeCopy(duk_context* context)
{
    PushNewMatrix(context, ReadMatrix(RequireThisMatrixData(context)));
    return 1;
}

duk_ret_t SetIdentity(duk_context* context)
{
    WriteMatrix(RequireThisMatrixData(context), glm::mat4(1.0f));
    return 0;
}

duk_ret_t Scale(duk_context* context)
{
    // Arguments are converted first, so no data pointer is held across script code that the
    // conversion may run.
    const glm::vec3 factors = ArgumentsAsVec3(context);
    unsigned char* data = RequireThisMatrixData(context);
    WriteMatrix(data, glm::scale(ReadMatrix(data), factors));
    return 0;
}

duk_ret_t Rotate(duk_context* context)
{
    const float angle = ArgumentAsFloat(context, 0);
    unsigned char* data = RequireThisMatrixData(context);
    WriteMatrix(data, glm::rotate(ReadMatrix(data), angle, AxisOf(duk_get_current_magic(context))));
    return 0;
}

duk_ret_t Translate(duk_context* context)
{
    const glm::vec3 offset = ArgumentsAsVec3(context);
    unsigned char* data = RequireThisMatrixData(context);
    WriteMatrix(data, glm::translate(ReadMatrix(data), offset));
    return 0;
}

duk_ret_t SetMul(duk_context* context)
{
    // Both operands are read before this is written, so this may also be one of the arguments.
    const glm::mat4 product = RequireMatrix(context, 0) * RequireMatrix(context, 1);
    WriteMatrix(RequireThisMatrixData(context), product);
    return 0;
}

duk_ret_t MulBy(duk_context* context)
{
    const glm::mat4 right = RequireMatrix(context, 0);
    unsigned char* data = RequireThisMatrixData(context);
    // The current matrix is on the left: this becomes this × right.
    WriteMatrix(data, ReadMatrix(data) * right);
    duk_dup(context, 0);
    return 1;
}

void DefineMatrixClass(duk_context* context)
{
    // Static factories go on the constructor at -1, before the prototype is pushed.
    duk_push_c_function(context, ConstructMatrix, 0);
    PutMethod(context, "makeIdentity", MakeIdentity, 0, 0);
    PutMethod(context, "makeScale", MakeScale, 3, 0);
    PutMethod(context, "makeRotateX", MakeRotate, 1, 0);
    PutMethod(context, "makeRotateY", MakeRotate, 1, 1);
    PutMethod(context, "makeRotateZ", MakeRotate, 1, 2);
    PutMethod(context, "makeTranslate", MakeTranslate, 3, 0);
    duk_push_object(context);
    // The prototype methods share the magic scheme; length reports 16 components.
    PutMethod(context, "length", GetLength, 0, 16);
    PutMethod(context, "toJSON", MatrixToJSON, 0, 0);
    PutMethod(context, "makeCopy", MakeCopy, 0, 0);
    PutMethod(context, "setIdentity", SetIdentity, 0, 0);
    PutMethod(context, "scale", Scale, 3, 0);
    PutMethod(context, "rotateX", Rotate, 1, 0);
    PutMethod(context, "rotateY", Rotate, 1, 1);
    PutMethod(context, "rotateZ", Rotate, 1, 2);
    PutMethod(context, "translate", Translate, 3, 0);
    PutMethod(context, "setMul", SetMul, 2, 0);
    PutMethod(context, "mulBy", MulBy, 1, 0);
    duk_put_prop_string(context, -2, "prototype");
    duk_put_global_string(context, kMatrixClass);
}

} // namespace

void DefineVectorClasses(duk_context* context)
{
    // Defines vec2, vec3 and vec4 in turn.
    for (int count = 2; count <= 4; ++count) {
        DefineVectorClass(context, count);
    }
    DefineMatrixClass(context);
}

unsigned char* FindInstanceData(duk_context* context, duk_idx_t index, duk_size_t byteCount)
{
    if (!duk_is_object(context, index)) {
        return nullptr;
    }
    // A missing key yields undefined, for which duk_get_buffer returns null.
    duk_get_prop_string(context, index, kDataKey);
    duk_size_t size = 0;
    void* data = duk_get_buffer(context, -1, &size);
    duk_pop(context);
    // The size must match exactly, so a vec3's 12 bytes are rejected where a vec4 is required.
    return data != nullptr && size == byteCount ? static_cast<unsigned char*>(data) : nullptr;
}

} // namespace ko::script
