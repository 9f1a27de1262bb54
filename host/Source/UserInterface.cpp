/*
 * Plays the host's side of an effect's custom user interface. It registers the App, custom-UI and
 * Drawbot suites with the EffectHost, keeps windows that each own a canvas and a Drawbot drawing,
 * and sends PF_Cmd_EVENT events built by MakeEvent. One instance may exist at a time and is
 * published in gActive, so the suite functions, which get no refcon, can reach it; the coordinate
 * callbacks inside each event get it through refcon instead. Press, DragTo and Release keep drag
 * state, so drags are sent only after a click that asked for them. Problems, Drawbot leaks and
 * closed windows still holding plug-in state are reported by Audit.
 */
#include <GlimmerholdHost/UserInterface.h>

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <stdexcept>

namespace host {
namespace {

// Set by the constructor with a compare-exchange and cleared by the destructor; Active throws
// while it is null.
std::atomic<UserInterface*> gActive{nullptr};

// How many PF_App_ColorType numbers the host has colours for, from 0.
constexpr A_long kAppColorCount = 41;

// The host's own colours: a distinct light colour per number, so that tests see which one was asked
// for.
PF_App_Color DefaultAppColor(A_long type)
{
    // Each channel grows linearly with type: type 2 gives {41000, 37200, 31400}, and the largest
    // type, 40, gives {60000, 60000, 58000}, which still fits in A_u_short.
    return {static_cast<A_u_short>(40000 + 500 * type), static_cast<A_u_short>(36000 + 600 * type),
            static_cast<A_u_short>(30000 + 700 * type)};
}

// Converts to 16.16 fixed point, rounding to nearest with halves away from zero; 1.5 gives 98304.
PF_Fixed ToFixed(double value)
{
    return static_cast<PF_Fixed>(std::lround(value * 65536.0));
}

} // namespace

// One context the effect draws into. The handle given to the effect is the address of mMaster,
// which points at mRecord, so dereferencing the handle reaches the record and the handle
// identifies the window. Windows are held through unique_ptr, so these addresses stay fixed as
// mWindows grows.
struct UserInterface::Window {
    PF_Context mRecord{};
    PF_Context* mMaster = &mRecord;
    std::unique_ptr<Canvas> mCanvas;
    DRAWBOT_DrawRef mDrawing = nullptr;
    // View mapping used by Convert: frame = source * mZoom + pan.
    double mZoom = 1.0;
    double mPanX = 0.0;
    double mPanY = 0.0;
    EffectArea mArea;
    // Closed windows stay in mWindows, so Find still resolves their handles and Audit can inspect
    // their plug-in state; of the shown functions, only GetDrawingReference refuses them.
    bool mClosed = false;
};

// The C functions of the suites and callbacks the user interface serves.
struct UserInterfaceThunks {
    // Like every suite function here, this asks the fault hook first under the function's name, so
    // a test can make the call fail before it has any effect.
    static PF_Err AppGetBgColor(PF_App_Color* color)
    {
        UserInterface& ui = UserInterface::Active();
        if (const PF_Err failure = ui.mHost.GetFaults().Call("PF AE App Suite.PF_AppGetBgColor")) {
            return failure;
        }
        *color = ui.mBackground;
        return PF_Err_NONE;
    }

    // Answers only types present in mAppColors, which the constructor fills from 0 to
    // kAppColorCount - 1; for any other type *color is left untouched and the call fails.
    static PF_Err AppGetColor(A_long type, PF_App_Color* color)
    {
        UserInterface& ui = UserInterface::Active();
        if (const PF_Err failure = ui.mHost.GetFaults().Call("PF AE App Suite.PF_AppGetColor")) {
            return failure;
        }
        const PF_App_Color* found = ui.FindAppColor(type);
        if (!found) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        *color = *found;
        return PF_Err_NONE;
    }

    // The dialog is whatever mColorPicker does; by default it returns the sample unchanged, as if
    // the user accepted it.
    static PF_Err AppColorPickerDialog(const A_char* title, const PF_PixelFloat* sample, PF_Boolean useWorkingSpace,
                                       PF_PixelFloat* result)
    {
        UserInterface& ui = UserInterface::Active();
        if (const PF_Err failure = ui.mHost.GetFaults().Call("PF AE App Suite.PF_AppColorPickerDialog")) {
            return failure;
        }
        return ui.mColorPicker(title, sample, useWorkingSpace, result);
    }

    // *drawing is nulled before the fault hook, so a forced failure also returns null. The context
    // must be one of this interface's windows and must not be closed; otherwise the call is logged
    // as a problem and fails.
    static PF_Err GetDrawingReference(PF_ContextH context, DRAWBOT_DrawRef* drawing)
    {
        UserInterface& ui = UserInterface::Active();
        *drawing = nullptr;
        if (const PF_Err failure =
                ui.mHost.GetFaults().Call("PF Effect Custom UI Suite.PF_GetDrawingReference")) {
            return failure;
        }
        for (const auto& window : ui.mWindows) {
            if (&window->mMaster == context && !window->mClosed) {
                *drawing = window->mDrawing;
                return PF_Err_NONE;
            }
        }
        ui.mProblems.push_back(fmt::format("PF_GetDrawingReference of {}, which is no open context", fmt::ptr(context)));
        return PF_Err_BAD_CALLBACK_PARAM;
    }

    // Maps a 16.16 point between source and frame space using the zoom and pan of the context's
    // window. With zoom 2 and pan (10, 0), source x 5.0 (327680) becomes frame x 20.0 (1310720),
    // and the reverse direction maps it back. An unknown context throws std::logic_error from
    // Find.
    static PF_Err Convert(void* refcon, PF_ContextH context, PF_FixedPoint* point, bool toFrame)
    {
        auto* ui = static_cast<UserInterface*>(refcon);
        const UserInterface::Window& window = ui->Find(context);
        const double x = point->x / 65536.0;
        const double y = point->y / 65536.0;
        if (toFrame) {
            point->x = ToFixed(x * window.mZoom + window.mPanX);
            point->y = ToFixed(y * window.mZoom + window.mPanY);
        } else {
            point->x = ToFixed((x - window.mPanX) / window.mZoom);
            point->y = ToFixed((y - window.mPanY) / window.mZoom);
        }
        return PF_Err_NONE;
    }

    // The event callbacks reach the interface through the refcon that MakeEvent sets, not through
    // Active.
    static PF_Err SourceToFrame(void* refcon, PF_ContextH context, PF_FixedPoint* point)
    {
        if (const PF_Err failure = static_cast<UserInterface*>(refcon)->mHost.GetFaults().Call("cbs.source_to_frame")) {
            return failure;
        }
        return Convert(refcon, context, point, true);
    }

    static PF_Err FrameToSource(void* refcon, PF_ContextH context, PF_FixedPoint* point)
    {
        if (const PF_Err failure = static_cast<UserInterface*>(refcon)->mHost.GetFaults().Call("cbs.frame_to_source")) {
            return failure;
        }
        return Convert(refcon, context, point, false);
    }
};

namespace {

// Static storage keeps these addresses, registered by the constructor, valid for the program's
// whole run.
const PF_AppSuite kAppSuite{&UserInterfaceThunks::AppGetBgColor, &UserInterfaceThunks::AppGetColor,
                            &UserInterfaceThunks::AppColorPickerDialog};
const PF_EffectCustomUISuite kCustomUISuite{&UserInterfaceThunks::GetDrawingReference};

} // namespace

// The default colour picker copies the sample into the result. Drawbot gets the fault hooks and a
// sink that appends to mProblems, so Drawbot misuse shows up in Audit. gActive is claimed before
// anything is registered. If another interface is running, the constructor throws; because
// construction then fails, no destructor runs and the running instance stays active.
UserInterface::UserInterface(EffectHost& host)
    : mColorPicker([](const A_char*, const PF_PixelFloat* sample, PF_Boolean, PF_PixelFloat* result) {
        *result = *sample;
        return PF_Err_NONE;
    })
    , mHost(host)
    , mDrawbot(host.GetFaults(), [this](std::string text) { mProblems.push_back(std::move(text)); })
{
    UserInterface* expected = nullptr;
    if (!gActive.compare_exchange_strong(expected, this)) {
        throw std::logic_error("Only one user interface can run at a time");
    }
    // Every type from 0 to 40 gets its default colour.
    for (A_long type = 0; type < kAppColorCount; ++type) {
        mAppColors[type] = DefaultAppColor(type);
    }
    host.AddSuite(kPFAppSuite6, &kAppSuite);
    host.AddSuite(kPFEffectCustomUISuite1, &kCustomUISuite);
    host.AddSuite(kDrawbotDrawSuite1, &kDrawbotDrawSuite);
    host.AddSuite(kDrawbotSupplierSuite1, &kDrawbotSupplierSuite);
    host.AddSuite(kDrawbotSurfaceSuite2, &kDrawbotSurfaceSuite);
    host.AddSuite(kDrawbotPathSuite1, &kDrawbotPathSuite);
}

// Destroys the drawing of every window, closed ones included, then releases gActive so a new
// interface can be built.
UserInterface::~UserInterface()
{
    for (const auto& window : mWindows) {
        mDrawbot.DestroyDrawing(window->mDrawing);
    }
    gActive.store(nullptr);
}

UserInterface& UserInterface::Active()
{
    UserInterface* ui = gActive.load();
    if (!ui) {
        throw std::logic_error("A user-interface function was called with no user interface running");
    }
    return *ui;
}

const PF_App_Color* UserInterface::FindAppColor(A_long type) const
{
    const auto found = mAppColors.find(type);
    return found == mAppColors.end() ? nullptr : &found->second;
}

// Linear search by handle. It also finds closed windows, and it throws std::logic_error for a
// handle this interface did not make.
UserInterface::Window& UserInterface::Find(PF_ContextH context)
{
    for (const auto& window : mWindows) {
        if (&window->mMaster == context) {
            return *window;
        }
    }
    throw std::logic_error("Unknown UI context");
}

// The window is added to mWindows before any event is built, because MakeEvent looks the context
// up with Find. The canvas starts filled with mBackground. With announce false, the effect first
// hears of the context through whatever event comes next.
PF_ContextH UserInterface::OpenContext(A_long windowType, int width, int height, bool announce)
{
    auto window = std::make_unique<Window>();
    window->mRecord.w_type = windowType;
    window->mCanvas = std::make_unique<Canvas>(width, height, mBackground);
    window->mDrawing = mDrawbot.CreateDrawing(*window->mCanvas);
    const PF_ContextH context = &window->mMaster;
    mWindows.push_back(std::move(window));
    if (announce) {
        PF_EventExtra extra = MakeEvent(context, PF_Event_NEW_CONTEXT);
        Send(extra);
    }
    return context;
}

// Sends CLOSE_CONTEXT while the window is still open, so the effect can still get its drawing
// reference during the event. The window is then marked closed whatever the event returned.
PF_Err UserInterface::CloseContext(PF_ContextH context)
{
    PF_EventExtra extra = MakeEvent(context, PF_Event_CLOSE_CONTEXT);
    const PF_Err result = Send(extra);
    Find(context).mClosed = true;
    return result;
}

Canvas& UserInterface::GetCanvas(PF_ContextH context)
{
    return *Find(context).mCanvas;
}

void UserInterface::SetView(PF_ContextH context, double zoom, double panX, double panY)
{
    Window& window = Find(context);
    window.mZoom = zoom;
    window.mPanX = panX;
    window.mPanY = panY;
}

void UserInterface::SetEffectArea(PF_ContextH context, const EffectArea& area)
{
    Find(context).mArea = area;
}

// Fills the parts common to every event: the context, the type, the window's effect area, and the
// coordinate callbacks with this interface as refcon. Callers fill the event-specific union
// member.
PF_EventExtra UserInterface::MakeEvent(PF_ContextH context, A_long type)
{
    const Window& window = Find(context);
    PF_EventExtra extra{};
    extra.contextH = context;
    extra.e_type = type;
    extra.effect_win.index = window.mArea.mIndex;
    extra.effect_win.area = window.mArea.mArea;
    extra.effect_win.current_frame = window.mArea.mCurrentFrame;
    extra.effect_win.param_title_frame = window.mArea.mTitleFrame;
    extra.cbs.refcon = this;
    extra.cbs.source_to_frame = &UserInterfaceThunks::SourceToFrame;
    extra.cbs.frame_to_source = &UserInterfaceThunks::FrameToSource;
    return extra;
}

// Sends through SendWithParams when mHostParams is set and no mParams were given, and otherwise
// sends with mParams. Any rise in live Drawbot objects across the event is logged; for example, 3
// before and 5 after is logged as 2 left alive. The event is kept in mLastEvent, including
// whatever the effect wrote into it.
PF_Err UserInterface::Send(PF_EventExtra& extra)
{
    const int objectsBefore = mDrawbot.LiveObjects();
    const PF_Err result = mHostParams && !mParams ? mHost.SendWithParams(PF_Cmd_EVENT, &extra)
                                                  : mHost.Send(PF_Cmd_EVENT, &extra, mParams);
    if (mDrawbot.LiveObjects() > objectsBefore) {
        mProblems.push_back(fmt::format("Event {} left {} Drawbot objects alive", extra.e_type,
                                        mDrawbot.LiveObjects() - objectsBefore));
    }
    mLastEvent = extra;
    return result;
}

PF_Err UserInterface::Draw(PF_ContextH context)
{
    PF_EventExtra extra = MakeEvent(context, PF_Event_DRAW);
    return Send(extra);
}

PF_Err UserInterface::MoveTo(PF_ContextH context, PF_Point point, A_long modifiers)
{
    PF_EventExtra extra = MakeEvent(context, PF_Event_ADJUST_CURSOR);
    extra.u.adjust_cursor.screen_point = point;
    extra.u.adjust_cursor.modifiers = modifiers;
    return Send(extra);
}

PF_Err UserInterface::Exit(PF_ContextH context)
{
    PF_EventExtra extra = MakeEvent(context, PF_Event_MOUSE_EXITED);
    return Send(extra);
}

PF_Err UserInterface::Press(PF_ContextH context, PF_Point point, A_long modifiers, A_long clicks)
{
    PF_EventExtra extra = MakeEvent(context, PF_Event_DO_CLICK);
    extra.u.do_click.screen_point = point;
    extra.u.do_click.modifiers = modifiers;
    extra.u.do_click.num_clicks = clicks;
    const PF_Err result = Send(extra);
    // Drags follow only when the click succeeded and the effect set send_drag in the event.
    mDragging = result == PF_Err_NONE && extra.u.do_click.send_drag;
    return result;
}

PF_Err UserInterface::DragTo(PF_ContextH context, PF_Point point, A_long modifiers)
{
    return mDragging ? SendDrag(context, point, modifiers, false) : PF_Err_NONE;
}

// mDragging is cleared before the final drag is sent, so even a failing release ends the drag.
PF_Err UserInterface::Release(PF_ContextH context, PF_Point point, A_long modifiers)
{
    if (!mDragging) {
        return PF_Err_NONE;
    }
    mDragging = false;
    return SendDrag(context, point, modifiers, true);
}

// With mDragsAsClicks the drag goes out as DO_CLICK, otherwise as DRAG. Either way the do_click
// fields carry it, with send_drag set and last_time marking the release.
PF_Err UserInterface::SendDrag(PF_ContextH context, PF_Point point, A_long modifiers, bool released)
{
    PF_EventExtra extra = MakeEvent(context, mDragsAsClicks ? PF_Event_DO_CLICK : PF_Event_DRAG);
    extra.u.do_click.screen_point = point;
    extra.u.do_click.modifiers = modifiers;
    extra.u.do_click.num_clicks = 1;
    extra.u.do_click.send_drag = true;
    extra.u.do_click.last_time = released;
    return Send(extra);
}

// Sends press, release, press with two clicks, release, and stops at the first error. Each release
// sends nothing unless the press before it asked for drags.
PF_Err UserInterface::DoubleClick(PF_ContextH context, PF_Point point, A_long modifiers)
{
    if (const PF_Err result = Press(context, point, modifiers, 1)) {
        return result;
    }
    if (const PF_Err result = Release(context, point, modifiers)) {
        return result;
    }
    if (const PF_Err result = Press(context, point, modifiers, 2)) {
        return result;
    }
    return Release(context, point, modifiers);
}

std::vector<std::string> UserInterface::Audit() const
{
    std::vector<std::string> findings = mProblems;
    for (std::string& object : mDrawbot.Audit()) {
        findings.push_back(std::move(object));
    }
    for (const auto& window : mWindows) {
        // A closed window whose first plug-in state slot is still non-zero is reported as still
        // holding state after CLOSE_CONTEXT.
        if (window->mClosed && window->mRecord.plugin_state[0]) {
            findings.push_back(fmt::format("Closed context {} still holds plug-in state", fmt::ptr(&window->mMaster)));
        }
    }
    return findings;
}

} // namespace host
