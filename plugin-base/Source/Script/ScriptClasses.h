#pragma once

#include <duktape.h>

namespace ko::script {

// Byte sizes of the hidden float data of each class: two, three or four components, 16 matrix
// values column by column.
inline constexpr duk_size_t kVec2Bytes = 8;
inline constexpr duk_size_t kVec3Bytes = 12;
inline constexpr duk_size_t kVec4Bytes = 16;
inline constexpr duk_size_t kMat4x4Bytes = 64;

// The functions below run inside a protected engine call: they may raise script errors.

// Defines the globals vec2, vec3, vec4 and mat4x4.
void DefineVectorClasses(duk_context* context);

// The hidden float data of the value at index when it is an instance whose data has byteCount
// bytes (which tells the classes apart), else null. The data lives as long as the instance; it
// may be unaligned for floats.
unsigned char* FindInstanceData(duk_context* context, duk_idx_t index, duk_size_t byteCount);

} // namespace ko::script
