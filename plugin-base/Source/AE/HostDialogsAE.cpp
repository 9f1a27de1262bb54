/*
 * Opens host dialogs and reports progress for the current call. ShowTextDialogAE builds a script
 * for a resizable, read-only text window and runs it through the host's scripting.
 * ColorPickerDialogAE acquires the host's application suite for one picker call and converts
 * between the framework's RGBA and the host's float ARGB pixel. ReportProgressAE forwards to the
 * progress callback in the current call's in-data.
 */
#include <PluginBase/AE/HostDialogsAE.h>

#include <PluginBase/AE/AEGP/ScriptString.h>
#include <PluginBase/AE/AEGP/Suites.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextConversion.h>
#include <PluginBase/ScopeExit.h>

#include <Host/HostValues.h>

#include <fmt/format.h>

namespace ko {
namespace {

// The host takes a script only as UTF-8, and a message may quote any bytes (a file's, a path's).
std::string MakeTextDialogScript(const std::string& text, const std::string& title)
{
    // Both strings are made valid UTF-8 and then escaped for a double-quoted script literal, so a
    // quote or line break cannot end the literal. Doubled braces are fmt's escape for a literal
    // brace.
    return fmt::format("var w = new Window(\"dialog\", \"{}\", undefined, {{ resizeable : true }})"
                       "\nw.orientation = \"column\""
                       "\nvar h = w.add('edittext {{properties: {{multiline: true, readonly: true}}}}')"
                       "\nh.minimumSize = [ 600, 400 ]"
                       "\nh.alignment = [ \"fill\", \"fill\" ]"
                       "\n"
                       "h.text = \"{}\""
                       "\nw.add(\"button\", undefined, \"OK\")"
                       "\nw.layout.layout()"
                       "\n"
                       "\n// onResize needed on Mac OS X"
                       "\nw.onResizing = w.onResize = function() {{ this.layout.resize(); }}"
                       "\nw.show()"
                       "\n",
                       AEGP::EscapeScriptString(ReplaceInvalidUtf8(title)),
                       AEGP::EscapeScriptString(ReplaceInvalidUtf8(text)));
}

} // namespace

// Returns false only when the script's result starts with 1. Without scripting no window opens and
// the answer is true, and an empty result throws.
bool ShowTextDialogAE(AEGP::Suites& suites, const std::string& text, const std::string& title)
{
    if (!suites.IsScriptingAvailable()) {
        return true;
    }
    const std::string result = suites.ExecuteScript(MakeTextDialogScript(text, title));
    if (result.empty()) {
        KO_FAIL("The text window's script gave no result.");
    }
    // The window's show() answers 1 when it was closed with its button.
    return result.front() != '1';
}

glm::vec4 ColorPickerDialogAE(const glm::vec4& colour, const std::string& title)
{
    // The bare int thrown here is what AnswerCurrentException reports as a host error code.
    const SPBasicSuite* basicSuite = InData()->pica_basicP;
    if (!basicSuite) {
        throw static_cast<int>(PF_Err_BAD_CALLBACK_PARAM);
    }
    const void* table = nullptr;
    if (const SPErr acquired = basicSuite->AcquireSuite(host::kPFAppSuite6.mName, host::kPFAppSuite6.mVersion, &table);
        acquired != 0) {
        throw static_cast<int>(acquired);
    }
    // Releases the suite on every exit after a successful acquire, including the throws below.
    ScopeExit release(
        [basicSuite] { basicSuite->ReleaseSuite(host::kPFAppSuite6.mName, host::kPFAppSuite6.mVersion); });
    if (!table) {
        throw static_cast<int>(PF_Err_BAD_CALLBACK_PARAM);
    }
    // PF_PixelFloat is ordered alpha, red, green, blue, so the components are reordered here and
    // back again on return.
    const PF_PixelFloat sample{colour.a, colour.r, colour.g, colour.b};
    PF_PixelFloat picked{};
    const PF_Err result =
        static_cast<const PF_AppSuite*>(table)->PF_AppColorPickerDialog(title.c_str(), &sample, 0, &picked);
    // Cancelling is not an error: the input colour comes back unchanged.
    if (result == PF_Interrupt_CANCEL) {
        return colour;
    }
    if (result != PF_Err_NONE) {
        KO_THROW(result, "Failed to show a color picker dialog.");
    }
    return {picked.red, picked.green, picked.blue, picked.alpha};
}

// The host's answer is returned as an error code rather than thrown.
PF_Err ReportProgressAE(uint32_t done, uint32_t total)
{
    const PF_InData* inData = InData();
    return inData->inter.progress(inData->effect_ref, static_cast<A_long>(done), static_cast<A_long>(total));
}

} // namespace ko
