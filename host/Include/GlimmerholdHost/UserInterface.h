#pragma once

#include <GlimmerholdHost/Canvas.h>
#include <GlimmerholdHost/Drawbot.h>
#include <GlimmerholdHost/EffectHost.h>

#include <Host/EffectRecords.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

// Where an event of the effect panel lands: the parameter and its area with their frames.
struct EffectArea {
    PF_ParamIndex mIndex = 0;
    A_long mArea = PF_EA_CONTROL;
    PF_Rect mCurrentFrame{};
    PF_Rect mTitleFrame{};
};

// The host's user interface over an effect host: its colours (the app suite), its windows with
// their UI contexts and drawings (the custom UI suite and the Drawbot suites, rasterised into a
// canvas per window), and the events it sends to the effect, up to whole mouse gestures.
//
// One exists at a time, beside its effect host; it serves its suites through the host.
class UserInterface {
public:
    explicit UserInterface(EffectHost& host);
    ~UserInterface();
    UserInterface(const UserInterface&) = delete;
    UserInterface& operator=(const UserInterface&) = delete;

    // ---- Colours ----
    // The panel background that PF_AppGetBgColor answers and that new canvases are filled with.
    PF_App_Color& Background() { return mBackground; }
    // The colour of a PF_App_ColorType number; numbers without a colour make PF_AppGetColor fail.
    void SetAppColor(A_long type, const PF_App_Color& color) { mAppColors[type] = color; }
    const PF_App_Color* FindAppColor(A_long type) const;
    // Answers the colour picker dialog; by default the sample comes back unchanged.
    std::function<PF_Err(const A_char* title, const PF_PixelFloat* sample, PF_Boolean useWorkingSpace,
                         PF_PixelFloat* result)>
        mColorPicker;

    // ---- Drawing ----
    Drawbot& GetDrawbot() { return mDrawbot; }

    // ---- Windows and contexts ----
    // Opens a window of type (PF_Window_*) with a width x height canvas and, when announce is set,
    // sends NEW_CONTEXT.
    PF_ContextH OpenContext(A_long windowType, int width = 128, int height = 128, bool announce = true);
    // Sends CLOSE_CONTEXT; the record stays readable until the user interface goes.
    PF_Err CloseContext(PF_ContextH context);
    Canvas& GetCanvas(PF_ContextH context);
    // The composition or layer window shows layer point p at p x zoom + pan.
    void SetView(PF_ContextH context, double zoom, double panX, double panY);
    // Where the effect-panel events of context land.
    void SetEffectArea(PF_ContextH context, const EffectArea& area);
    // The parameter array sent with events.
    void SetParams(PF_ParamList params) { mParams = params; }
    // Without an array of SetParams, events carry the host's parameter array at in_data's current
    // time, and the values an event changed become the parameters' values, as a host keeps what
    // the user edits in its windows.
    bool mHostParams = false;
    // Sends the drags of a captured press as DO_CLICK with send_drag still set, not as DRAG.
    bool mDragsAsClicks = false;

    // ---- Events ----
    // A new event record of type for context, with its effect-panel area and callbacks.
    PF_EventExtra MakeEvent(PF_ContextH context, A_long type);
    // Sends extra as EVENT; afterwards reports a problem when Drawbot objects are left alive.
    PF_Err Send(PF_EventExtra& extra);
    PF_Err Draw(PF_ContextH context);
    PF_Err MoveTo(PF_ContextH context, PF_Point point, A_long modifiers = 0);
    PF_Err Exit(PF_ContextH context);
    // A mouse press. The gesture's drags and release reach the plug-in only when it asked for them.
    PF_Err Press(PF_ContextH context, PF_Point point, A_long modifiers = 0, A_long clicks = 1);
    PF_Err DragTo(PF_ContextH context, PF_Point point, A_long modifiers = 0);
    PF_Err Release(PF_ContextH context, PF_Point point, A_long modifiers = 0);
    // Press and release, then a second press and release with two clicks.
    PF_Err DoubleClick(PF_ContextH context, PF_Point point, A_long modifiers = 0);
    // The record of the latest event, as the plug-in left it.
    const PF_EventExtra& LastEvent() const { return mLastEvent; }

    // Drawbot objects still alive, and contexts whose plug-in state was never cleared.
    std::vector<std::string> Audit() const;

    static UserInterface& Active();

    struct Window;

private:
    friend struct UserInterfaceThunks;

    Window& Find(PF_ContextH context);
    // Continues a captured gesture with a drag event; released ends it.
    PF_Err SendDrag(PF_ContextH context, PF_Point point, A_long modifiers, bool released);

    EffectHost& mHost;
    PF_App_Color mBackground{13107, 13107, 13107};
    std::map<A_long, PF_App_Color> mAppColors;
    std::vector<std::string> mProblems;
    Drawbot mDrawbot;
    std::vector<std::unique_ptr<Window>> mWindows;
    PF_ParamList mParams = nullptr;
    PF_EventExtra mLastEvent{};
    // The press in progress asked for the events of its drags.
    bool mDragging = false;
};

} // namespace host
