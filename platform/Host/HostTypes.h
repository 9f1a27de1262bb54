#pragma once

// Basic types of the effect host's interface. The host's "long" is 32 bits on every platform, so
// every integer here has a fixed width.

#include <cstdint>

extern "C" {

using A_char = char;
using A_u_char = uint8_t;
using A_short = int16_t;
using A_u_short = uint16_t;
using A_long = int32_t;
using A_u_long = uint32_t;
using A_longlong = int64_t;
using A_u_longlong = uint64_t;
using A_Boolean = uint8_t;
using A_FpShort = float;
using A_FpLong = double;
using A_Err = int32_t;
using A_UTF16Char = uint16_t;

using PF_Err = int32_t;
using PF_Cmd = int32_t;
using PF_Boolean = A_Boolean;
using PF_ParamIndex = A_long;
using PF_ParamType = A_long;
using PF_ParamFlags = A_long;
using PF_ParamUIFlags = A_long;
using PF_OutFlags = A_long;
using PF_OutFlags2 = A_long;
using PF_Quality = A_long;
using PF_PixelFormat = A_long;
using PF_FpLong = double;
using PF_FpShort = float;
// 16.16 fixed point.
using PF_Fixed = A_long;

using SPErr = int32_t;

// A relocatable host memory block: a pointer to the host's master pointer of the block.
using PF_Handle = void**;
using PF_ArbitraryH = PF_Handle;

// The host's reference to one effect instance in one call.
struct PF_ProgressInfo;
using PF_ProgPtr = PF_ProgressInfo*;

struct A_Time {
    A_long value;
    A_u_long scale;
};

struct A_Ratio {
    A_long num;
    A_u_long den;
};

using PF_RationalScale = A_Ratio;

struct PF_Rect {
    A_long left;
    A_long top;
    A_long right;
    A_long bottom;
};

using PF_LRect = PF_Rect;

struct PF_Point {
    A_long h;
    A_long v;
};

struct PF_FixedPoint {
    PF_Fixed x;
    PF_Fixed y;
};

struct A_FloatPoint {
    A_FpLong x;
    A_FpLong y;
};

struct A_Matrix4 {
    A_FpLong mat[4][4];
};

// 8-bit pixel in the host's channel order.
struct PF_Pixel {
    A_u_char alpha;
    A_u_char red;
    A_u_char green;
    A_u_char blue;
};

// 16-bit pixel; channels run from 0 to 32768.
struct PF_Pixel16 {
    A_u_short alpha;
    A_u_short red;
    A_u_short green;
    A_u_short blue;
};

struct PF_PixelFloat {
    PF_FpShort alpha;
    PF_FpShort red;
    PF_FpShort green;
    PF_FpShort blue;
};

// The host's 16-bit RGB colour of its user interface (0 to 65535).
struct PF_App_Color {
    A_u_short red;
    A_u_short green;
    A_u_short blue;
};

// An effect world: a rectangle of pixels in host memory, rows rowbytes apart.
struct PF_LayerDef {
    A_long width;
    A_long height;
    A_long rowbytes;
    A_long world_flags;
    void* data;
    PF_Rect extent_hint;
    A_long origin_x;
    A_long origin_y;
    PF_RationalScale pix_aspect_ratio;
    A_long dephault;
    A_long reserved;
    void* platform_ref;
};

using PF_EffectWorld = PF_LayerDef;

} // extern "C"
