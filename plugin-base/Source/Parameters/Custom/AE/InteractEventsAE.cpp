/*
 * Routes the host's interact events for custom parameters to on-screen controls and keeps
 * per-context state between events. HandleInteractEventAE filters events and creates or destroys
 * the context state on NEW_CONTEXT and CLOSE_CONTEXT. For draw, click, drag, cursor and exit
 * events in composition, layer or effect windows it makes a value getter, plus a setter for
 * pointer events, and dispatches to Draw, Click or PointerEvent. These fill draw or event info
 * from the host data and find the control through GetInteract. Composition and layer windows share
 * one InteractsManager per context, while effect windows get one control per host parameter index;
 * both are created lazily on the first event that needs them.
 */
#include <PluginBase/Parameters/Custom/AE/InteractEventsAE.h>

#include <PluginBase/AE/AllocatorAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/Custom/AE/GraphicsAE.h>
#include <PluginBase/Parameters/Custom/ContentProvider.h>
#include <PluginBase/Parameters/Custom/InteractsManager.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <Host/HostValues.h>

#include <array>
#include <new>
#include <unordered_map>
#include <utility>

namespace ko {
namespace {

// PF_Fixed is 16.16 fixed point, so this value is 1.0.
constexpr PF_Fixed kFixedOne = 65536;

// Host modifier keys and the interact modifier bits they give; other keys are dropped.
constexpr std::array<std::pair<A_long, int32_t>, 3> kModifiers{{
    {PF_Mod_CMD_CTRL_KEY, kInteractModifierCtrl},
    {PF_Mod_SHIFT_KEY, kInteractModifierShift},
    {PF_Mod_OPT_ALT_KEY, kInteractModifierAlt},
}};

// The controls of one host UI context, kept in a self-locating host block from NEW_CONTEXT to
// CLOSE_CONTEXT.
struct InteractsContextState {
    // The effect-panel controls made so far, by host parameter index.
    std::unordered_map<int32_t, OwningPtr<InteractBase>> mInteracts;
    // The composition and layer windows' controls, made on their first event.
    OwningPtr<InteractsManager> mManager;
};

// Reinterprets the context's first plugin_state slot as the state pointer and returns a reference
// to it, so callers can assign through it; null means the context has no state yet.
InteractsContextState*& StateSlot(PF_ContextH context)
{
    return reinterpret_cast<InteractsContextState*&>((*context)->plugin_state[0]);
}

// The slot is emptied before the object goes, so it never points at freed memory. The object was
// built with placement new, so its destructor runs explicitly before the block is freed. A null
// slot does nothing.
void DestroyState(PF_ContextH context)
{
    InteractsContextState*& slot = StateSlot(context);
    if (InteractsContextState* state = std::exchange(slot, nullptr)) {
        state->~InteractsContextState();
        handle::Delete(state);
    }
}

// Any existing state is destroyed first, so a repeated NEW_CONTEXT replaces the state instead of
// leaking it.
InteractsContextState& CreateState(PF_ContextH context)
{
    DestroyState(context);
    void* block = handle::NewLocked(sizeof(InteractsContextState));
    InteractsContextState*& slot = StateSlot(context);
    slot = new (block) InteractsContextState{};
    return *slot;
}

// An event can reach a context whose state was never made; the state is then made on the spot.
InteractsContextState& GetState(PF_ContextH context)
{
    InteractsContextState* state = StateSlot(context);
    return state ? *state : CreateState(context);
}

// Composition and layer windows share the composition control path and coordinate mapping.
bool IsCompositionWindow(A_long windowType)
{
    return windowType == PF_Window_COMP || windowType == PF_Window_LAYER;
}

// The effect panel plus the composition windows; HandleInteractEventAE ignores drawing and pointer
// events from any other window.
bool IsUsableWindow(A_long windowType)
{
    return IsCompositionWindow(windowType) || windowType == PF_Window_EFFECT;
}

// Right and bottom edges become a size; for example, left 10 and right 110 give a width of 100.
void SetRect(InteractDrawInfo& info, const PF_Rect& rect)
{
    info.mLeft = static_cast<float>(rect.left);
    info.mTop = static_cast<float>(rect.top);
    info.mWidth = static_cast<float>(rect.right - rect.left);
    info.mHeight = static_cast<float>(rect.bottom - rect.top);
}

// Maps a point through the host's source_to_frame callback; any host error throws.
PF_FixedPoint SourceToFrame(const PF_EventExtra& extra, PF_Fixed x, PF_Fixed y)
{
    PF_FixedPoint point{x, y};
    const PF_Err err = extra.cbs.source_to_frame(extra.cbs.refcon, extra.contextH, &point);
    if (err != PF_Err_NONE) {
        KO_THROW(err, "Failed to call (*extra.cbs.source_to_frame)(extra.cbs.refcon, extra.contextH, &point)");
    }
    return point;
}

// Derives scale and offset by mapping two points, source (0,0) and (1,1). For example, if the
// origin maps to (100, 50) and the unit point to (100.5, 50.5), then scale is 0.5 and left and top
// are 100 and 50. Only scale and offset are captured. Width and height are zero here.
void FillCompositionDrawInfo(const PF_EventExtra& extra, InteractDrawInfo& info)
{
    info.mAreaKind = static_cast<int32_t>(InteractAreaKind::Composition);
    const PF_FixedPoint origin = SourceToFrame(extra, 0, 0);
    const PF_FixedPoint unit = SourceToFrame(extra, kFixedOne, kFixedOne);
    info.mScaleX = static_cast<float>(unit.x - origin.x) / kFixedOne;
    info.mScaleY = static_cast<float>(unit.y - origin.y) / kFixedOne;
    info.mLeft = static_cast<float>(origin.x) / kFixedOne;
    info.mTop = static_cast<float>(origin.y) / kFixedOne;
    info.mWidth = 0.0f;
    info.mHeight = 0.0f;
}

// Effect-panel coordinates are used unscaled. For an area that is neither control nor title, the
// rect is empty and mAreaKind keeps whatever value it had.
void FillEffectDrawInfo(const PF_EventExtra& extra, InteractDrawInfo& info)
{
    info.mScaleX = 1.0f;
    info.mScaleY = 1.0f;
    switch (extra.effect_win.area) {
    case PF_EA_CONTROL:
        info.mAreaKind = static_cast<int32_t>(InteractAreaKind::ControlArea);
        SetRect(info, extra.effect_win.current_frame);
        break;
    case PF_EA_PARAM_TITLE:
        info.mAreaKind = static_cast<int32_t>(InteractAreaKind::TitleArea);
        SetRect(info, extra.effect_win.param_title_frame);
        break;
    default:
        SetRect(info, PF_Rect{});
        break;
    }
}

// The composition window's interacts manager of the context, made on first use.
InteractBase& CompositionInteract(ParametersManagerBase& parameters, InteractsContextState& state)
{
    // The manager goes into the state only after it is filled, so a throw while filling leaves
    // mManager empty and the next event tries again.
    if (!state.mManager) {
        auto manager = MakeOwning<InteractsManager>();
        FillCompositionInteracts(*manager, parameters, true);
        state.mManager = std::move(manager);
    }
    return *state.mManager;
}

// The effect-panel control of the event's parameter, made on the first event that reaches it.
InteractBase& EffectInteract(ParametersManagerBase& parameters, InteractsContextState& state, int32_t hostIndex)
{
    const auto found = state.mInteracts.find(hostIndex);
    if (found != state.mInteracts.end()) {
        return *found->second;
    }
    const ParameterDescription& description = parameters.GetDescriptionByHostIndex(hostIndex);
    // Without interactInfo the parameter has no control, and the event throws. The factory is
    // given the parameter index, not the host index. Nothing is cached when either check fails.
    if (!description.interactInfo) {
        KO_FAIL("The parameter of host index {} has no on-screen control", hostIndex);
    }
    OwningPtr<InteractBase> interact = description.interactInfo->factory(description.index);
    if (!interact) {
        KO_FAIL("The control factory of the parameter of host index {} made no control", hostIndex);
    }
    // The reference is taken before the move; the map owns the control afterwards and the object's
    // address does not change.
    InteractBase& result = *interact;
    state.mInteracts.emplace(hostIndex, std::move(interact));
    return result;
}

// Other window types throw here; HandleInteractEventAE already lets only usable windows reach this
// point.
InteractBase& GetInteract(ParametersManagerBase& parameters, const PF_EventExtra& extra)
{
    InteractsContextState& state = GetState(extra.contextH);
    const A_long windowType = (*extra.contextH)->w_type;
    if (IsCompositionWindow(windowType)) {
        return CompositionInteract(parameters, state);
    }
    if (windowType == PF_Window_EFFECT) {
        return EffectInteract(parameters, state, extra.effect_win.index);
    }
    KO_FAIL("Unexpected interact window type.");
}

void Draw(ParametersManagerBase& parameters, const ParameterCurrentValueGetter& getter, PF_EventExtra& extra,
          InteractResult& result)
{
    InteractDrawInfo info;
    FillInteractDrawInfoAE(extra, info);
    ui::GraphicsAE graphics(&parameters.GetContentProvider(), extra);
    // The graphics wrapper draws through this event's data, so it is made anew on each draw.
    GetInteract(parameters, extra).Draw(result, getter, info, graphics);
}

void Click(ParametersManagerBase& parameters, const ParameterCurrentValueGetter& getter,
           const ParameterValueSetter& setter, PF_EventExtra& extra, InteractResult& result)
{
    InteractEventInfo info;
    FillInteractEventInfoAE(extra, info);
    GetInteract(parameters, extra).OnClick(result, getter, setter, info, extra.u.do_click.num_clicks);
    // The manager hears of a change only when the control flags one and gives a valid index; a
    // negative index means no single parameter.
    if (result.mParameterChanged && result.mParameterIndex >= 0) {
        parameters.OnParameterChanged(getter, setter, result.mParameterIndex);
    }
    // A control that captures the pointer sets send_drag on the click. HandleInteractEventAE
    // treats any DO_CLICK that arrives with send_drag set as a drag.
    if (result.mCapture) {
        extra.u.do_click.send_drag = true;
    }
}

void PointerEvent(ParametersManagerBase& parameters, const ParameterCurrentValueGetter& getter,
                  const ParameterValueSetter& setter, PF_EventExtra& extra, InteractResult& result)
{
    InteractEventInfo info;
    FillInteractEventInfoAE(extra, info);
    InteractBase& interact = GetInteract(parameters, extra);
    // Only DRAG, ADJUST_CURSOR and MOUSE_EXITED reach this point, so the default case is the
    // mouse-exit case.
    switch (extra.e_type) {
    case PF_Event_DRAG:
        return interact.OnDrag(result, getter, setter, info);
    case PF_Event_ADJUST_CURSOR:
        return interact.OnMouseMove(result, getter, setter, info);
    default:
        return interact.OnMouseExit(result, getter, setter, info);
    }
}

} // namespace

// Chooses the composition mapping or the effect-panel rects by window type; mYUp is cleared in
// both cases.
void FillInteractDrawInfoAE(const PF_EventExtra& extra, InteractDrawInfo& info)
{
    if (IsCompositionWindow((*extra.contextH)->w_type)) {
        FillCompositionDrawInfo(extra, info);
    } else {
        FillEffectDrawInfo(extra, info);
    }
    info.mYUp = 0;
}

void FillInteractEventInfoAE(const PF_EventExtra& extra, InteractEventInfo& info)
{
    FillInteractDrawInfoAE(extra, info);
    PF_Point point{};
    A_long modifiers = 0;
    // Clicks, drags and exits read the do_click member of the event union, and cursor events read
    // adjust_cursor. Any other event gives point (0,0) and no modifiers. The point is the host's
    // screen_point as given, with no source-to-frame mapping.
    switch (extra.e_type) {
    case PF_Event_DO_CLICK:
    case PF_Event_DRAG:
    case PF_Event_MOUSE_EXITED:
        point = extra.u.do_click.screen_point;
        modifiers = extra.u.do_click.modifiers;
        break;
    case PF_Event_ADJUST_CURSOR:
        point = extra.u.adjust_cursor.screen_point;
        modifiers = extra.u.adjust_cursor.modifiers;
        break;
    default:
        break;
    }
    info.mMouseX = static_cast<float>(point.h);
    info.mMouseY = static_cast<float>(point.v);
    info.mModifiers = 0;
    // Each host modifier flag that is set adds its interact bit; for example, Shift with Cmd/Ctrl
    // gives Ctrl | Shift.
    for (const auto& [key, bit] : kModifiers) {
        if (modifiers & key) {
            info.mModifiers |= bit;
        }
    }
}

void HandleInteractEventAE(ParametersManagerBase& parameters, const InteractGetterFactory& makeGetter,
                           const InteractSetterFactory& makeSetter, PF_EventExtra& extra)
{
    // Events without a context handle are ignored and stay unhandled.
    if (!extra.contextH || !*extra.contextH) {
        return;
    }
    const bool usable = IsUsableWindow((*extra.contextH)->w_type);
    if (extra.e_type == PF_Event_DO_CLICK && extra.u.do_click.send_drag) {
        extra.e_type = PF_Event_DRAG;
    }
    switch (extra.e_type) {
    // Context creation and teardown are handled for every window type.
    case PF_Event_NEW_CONTEXT:
        CreateState(extra.contextH);
        extra.evt_out_flags |= PF_EO_HANDLED_EVENT;
        return;
    case PF_Event_CLOSE_CONTEXT:
        DestroyState(extra.contextH);
        extra.evt_out_flags |= PF_EO_HANDLED_EVENT;
        return;
    case PF_Event_DRAW:
    case PF_Event_DO_CLICK:
    case PF_Event_DRAG:
    case PF_Event_ADJUST_CURSOR:
    case PF_Event_MOUSE_EXITED:
        // Events from other windows return without the handled flag, leaving them to the host.
        if (!usable) {
            return;
        }
        break;
    default:
        return;
    }
    // Every dispatched event gets a getter; only clicks and pointer events also get a setter. The
    // control's mHandled alone decides whether the event is marked handled.
    InteractResult result;
    const OwningPtr<ParameterCurrentValueGetter> getter = makeGetter();
    if (extra.e_type == PF_Event_DRAW) {
        Draw(parameters, *getter, extra, result);
    } else {
        const OwningPtr<ParameterValueSetter> setter = makeSetter();
        if (extra.e_type == PF_Event_DO_CLICK) {
            Click(parameters, *getter, *setter, extra, result);
        } else {
            PointerEvent(parameters, *getter, *setter, extra, result);
        }
    }
    if (result.mHandled) {
        extra.evt_out_flags |= PF_EO_HANDLED_EVENT;
    }
}

} // namespace ko
