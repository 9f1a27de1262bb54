/*
 * Draws and edits text-valued custom parameters in the effect panel. HandleTextParameterEvent
 * accepts only panel events in the effect window whose parameter has custom settings with the
 * value type "Text". It returns true to claim an event and false to pass it on. A draw shows a
 * header and the stored text, or the parameter's error text, line by line. A click opens a script
 * dialog through AEGP, writes back changed text, notifies the manager and asks the host to refresh
 * the UI and rerender.
 */
#include <PluginBase/Parameters/Custom/AE/TextParameterEventAE.h>

#include <PluginBase/AE/AEGP/Suites.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/HostCall.h>
#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Parameters/Custom/AE/GraphicsAE.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>

#include <Host/HostValues.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace ko {
namespace {

constexpr const char* kHeader = "Click to edit JavaScript";
constexpr float kMargin = 4.0f;
constexpr float kLineHeight = 15.0f;
// Lines stop this far above the panel's bottom.
constexpr float kBottomMargin = 3.0f;

// The head and tail wrap the JSON-encoded text as the edit box's starting value. The script
// returns '1' followed by the text on Apply and '0' otherwise, and EditText depends on that
// prefix.
constexpr std::string_view kScriptHead =
    "(function(){\n"
    "            var w = new Window('dialog', 'JavaScript', undefined, {resizeable:true});\n"
    "            w.orientation = 'column'; w.alignChildren = ['fill','fill'];\n"
    "            var e = w.add('edittext', undefined, ";
constexpr std::string_view kScriptTail =
    ", {multiline:true, scrolling:true});\n"
    "            e.preferredSize = [760,520]; e.active = true;\n"
    "            var buttons = w.add('group'); buttons.alignment = ['right','bottom'];\n"
    "            buttons.add('button', undefined, 'Apply', {name:'ok'});\n"
    "            buttons.add('button', undefined, 'Cancel', {name:'cancel'});\n"
    "            w.onResizing = w.onResize = function(){this.layout.resize();};\n"
    "            return w.show() == 1 ? '1'+e.text : '0';\n"
    "        })()";

bool IsPanelEvent(A_long type)
{
    switch (type) {
    case PF_Event_DO_CLICK:
    case PF_Event_DRAG:
    case PF_Event_DRAW:
    case PF_Event_ADJUST_CURSOR:
    case PF_Event_MOUSE_EXITED:
        return true;
    default:
        return false;
    }
}

bool IsTextParameter(const ParameterDescription& description)
{
    // Parameters without custom settings fail the cast and count as not text.
    const auto* settings = dynamic_cast<const ParameterCustomSettings*>(description.settings.get());
    return settings && settings->valueType == "Text";
}

std::string ReadText(const ParameterCurrentValueGetter& getter, int32_t position)
{
    // The stored value is a JSON string; nlohmann's get<std::string> throws if it holds any other
    // JSON type.
    return ParseJSONInput(getter.GetCustom(position)).get<std::string>();
}

// The text as a JSON string in ASCII: every other character as \u escapes of its UTF-16 units.
std::string AsciiJSONString(const std::string& text)
{
    // Indent -1 gives one line with no newlines, and the surrounding quotes make the result a
    // valid script string literal.
    return nlohmann::json(text).dump(-1, ' ', true);
}

void DrawPanel(ParametersManagerBase& manager, PF_EventExtra& extra, int32_t position, const std::string& text)
{
    ui::GraphicsAE graphics(&manager.GetContentProvider(), extra);
    const PF_Rect& frame = extra.effect_win.current_frame;
    const auto left = static_cast<float>(frame.left);
    const auto top = static_cast<float>(frame.top);
    const auto bottom = static_cast<float>(frame.bottom);
    const auto width = static_cast<float>(frame.right - frame.left);
    const OwningPtr<ui::Brush> background = graphics.MakeBrush(graphics.GetStandardColor(0));
    graphics.FillRect({left, top, width, bottom - top}, *background);
    const float textWidth = width - 2.0f * kMargin;
    // The header sits one line height below the top. For a frame from 0 to 50, text lines go at y
    // 30 and 45; y 60 is not below 47, so drawing stops after two lines.
    float y = top + kLineHeight;
    graphics.DrawText({left + kMargin, y}, kHeader, textWidth);

    const std::string error = manager.GetParameterErrorText(position);
    // An error message replaces the value entirely rather than being drawn alongside it.
    const std::string shown = error.empty() ? text : "Error: " + error;
    std::string_view rest = shown;
    while (true) {
        const std::size_t end = rest.find('\n');
        y += kLineHeight;
        if (!(y < bottom - kBottomMargin)) {
            break;
        }
        // For the last line, end is npos, and substr gives the rest of the string.
        graphics.DrawText({left + kMargin, y}, rest.substr(0, end), textWidth);
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    extra.evt_out_flags |= PF_EO_HANDLED_EVENT;
}

void EditText(PluginBase& plugin, ParametersManagerBase& manager, PF_EventExtra& extra, int32_t position,
              const std::string& text)
{
    const std::string script = std::string(kScriptHead) + AsciiJSONString(text) + std::string(kScriptTail);
    const std::string result = AEGP::Suites().ExecuteScript(script);
    // Only a result starting with '1' counts as Apply; cancel, empty output or unchanged text
    // write nothing.
    if (!result.empty() && result.front() == '1') {
        const std::string edited = result.substr(1);
        if (edited != text) {
            const OwningPtr<ParameterValueSetter> setter = plugin.MakeValueSetter();
            // The value is stored as a JSON string, matching what ReadText parses.
            setter->SetCustom(position, "Text", nlohmann::json(edited).dump());
            const OwningPtr<ParameterCurrentValueGetter> getter = plugin.MakeCurrentValueGetter();
            manager.OnParameterChanged(*getter, *setter, position);
            OutData()->out_flags |= PF_OutFlag_REFRESH_UI | PF_OutFlag_FORCE_RERENDER;
        }
    }
    // The event is marked handled even when the dialog is cancelled.
    extra.evt_out_flags |= PF_EO_HANDLED_EVENT;
}

} // namespace

bool HandleTextParameterEvent(PF_ParamDef** /*params*/, PF_EventExtra& extra)
{
    // Only drawing and pointer events in the effect window with a live context are considered.
    if (!IsPanelEvent(extra.e_type) || !extra.contextH || !*extra.contextH ||
        (*extra.contextH)->w_type != PF_Window_EFFECT) {
        return false;
    }
    PluginBase& plugin = GetPluginBase();
    ParametersManagerBase* manager = plugin.GetParametersManager();
    if (!manager) {
        return false;
    }
    const ParameterDescription& description = manager->GetDescriptionByHostIndex(extra.effect_win.index);
    if (!IsTextParameter(description)) {
        return false;
    }
    // Title-area events are claimed but do nothing, so no other handler processes them for text
    // parameters.
    if (extra.effect_win.area != PF_EA_CONTROL) {
        return true;
    }
    // The text is read for every claimed control-area event, though only draw and click use it.
    const std::string text = ReadText(*plugin.MakeCurrentValueGetter(), description.index);
    switch (extra.e_type) {
    case PF_Event_DRAW:
        DrawPanel(*manager, extra, description.index, text);
        break;
    case PF_Event_DO_CLICK:
        EditText(plugin, *manager, extra, description.index, text);
        break;
    default:
        break;
    }
    return true;
}

} // namespace ko
