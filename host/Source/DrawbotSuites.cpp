/*
 * Builds the four Drawbot suite tables that a module receives as plain C function pointers. Each
 * entry is a generated static function that looks up the active user interface's Drawbot when it
 * is called, then calls the matching member with the same arguments. Nothing is bound when the
 * tables are made, so each call reaches whichever interface is active at that moment.
 */
#include <GlimmerholdHost/Drawbot.h>
#include <GlimmerholdHost/UserInterface.h>

namespace host {
namespace {

Drawbot& Active()
{
    return UserInterface::Active().GetDrawbot();
}

// Every Drawbot function forwards to the active user interface's Drawbot.
template <auto Member>
struct Forward;

// The partial specialization deduces the argument list from the member pointer's type. Call
// therefore has exactly that member's signature and converts to the function pointer type the
// suite field expects.
template <typename... Args, SPErr (Drawbot::*Member)(Args...)>
struct Forward<Member> {
    static SPErr Call(Args... args) { return (Active().*Member)(args...); }
};

} // namespace

const DRAWBOT_DrawSuite kDrawbotDrawSuite{&Forward<&Drawbot::GetSupplier>::Call, &Forward<&Drawbot::GetSurface>::Call};

const DRAWBOT_SupplierSuite kDrawbotSupplierSuite{
    &Forward<&Drawbot::NewPen>::Call,
    &Forward<&Drawbot::NewBrush>::Call,
    &Forward<&Drawbot::GetDefaultFontSize>::Call,
    &Forward<&Drawbot::NewDefaultFont>::Call,
    &Forward<&Drawbot::NewImageFromBuffer>::Call,
    &Forward<&Drawbot::NewPath>::Call,
    &Forward<&Drawbot::SupportsPixelLayoutBGRA>::Call,
    &Forward<&Drawbot::PrefersPixelLayoutBGRA>::Call,
    &Forward<&Drawbot::SupportsPixelLayoutARGB>::Call,
    &Forward<&Drawbot::PrefersPixelLayoutARGB>::Call,
    &Forward<&Drawbot::ReleaseObject>::Call,
};

const DRAWBOT_SurfaceSuite kDrawbotSurfaceSuite{
    &Forward<&Drawbot::StrokePath>::Call,
    &Forward<&Drawbot::FillPath>::Call,
    &Forward<&Drawbot::DrawImage>::Call,
    &Forward<&Drawbot::DrawString>::Call,
};

const DRAWBOT_PathSuite kDrawbotPathSuite{
    &Forward<&Drawbot::MoveTo>::Call,
    &Forward<&Drawbot::LineTo>::Call,
    &Forward<&Drawbot::AddRect>::Call,
    &Forward<&Drawbot::Close>::Call,
};

} // namespace host
