/*
 * Turns the words after the program's name into an Arguments value. ParseCommandLine picks the
 * command from the first word and hands the rest to ParseHelp, ParseRender or ParseParams. The
 * render and params parsers first split their words with ReadCommand, which checks each option
 * against that command's table of OptionForm entries and gathers options and positional words into
 * a ParsedCommand. They then read values from it and check them one at a time. Every mistake
 * throws UsageError naming the command, or an empty command for the program's own words, before
 * anything is loaded or rendered.
 */
#include <GlimmerholdCli/CommandLine.h>

#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/PngOutput.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <set>
#include <string_view>

namespace host::cli {

// Raw literals printed for --help and for "help COMMAND"; each ends with a newline of its own.
const char* const kProgramUsage = R"(Usage: glimmerhold COMMAND [OPTIONS]

Renders images through the Glimmerhold effect (Glimmerhold.so) as an effect host would.

Commands:
  render    render a PNG image through the effect into another PNG image
  params    list the effect's parameters with their groups, types, defaults and ranges
  help      print the help of a command ('glimmerhold help render') or this help

Options:
  -h, --help                prints this help
  --version                 prints glimmerhold's version

Run 'glimmerhold help COMMAND' for the options of a command.

Exit codes: 0 done, 1 the host or the effect failed, 2 wrong usage or unusable input.
)";

const char* const kRenderUsage = R"(Usage: glimmerhold render IN.png -o OUT.png [OPTIONS]

Lights IN.png with the effect and writes the picture to OUT.png. Nothing is written to OUT.png
when anything fails. IN.png may be any PNG of up to 576 MiB; "-" reads it from standard input (as
IN.png or as --occlusion, not both).

Light travels through the transparent pixels of IN.png. Its opaque pixels (alpha at or above
Alpha Threshold) shine with their own colour and block the light; with "Lighting Mode=Brightness"
those darker than Lighting Threshold let it through. When no pixel lets light through, nothing is
lit, and a warning says so. The picture written is opaque unless "Transparent Background=on" is
set: then its alpha is the source's, raised where light falls.

Options:
  -o, --output OUT.png      the picture to write: a name ending in .png in a folder that exists,
                            or - for standard output. A link is written through to its target;
                            a file replaced keeps its permissions
  --occlusion OCC.png       a layer whose opaque pixels absorb light; same size as IN.png
  --set "Name=value"        sets a parameter; repeat for more. Names as 'glimmerhold params'
                            lists them, in any case, as "Group/Name" when two share a name.
                            Values in the units shown there: numbers (a percentage may end in
                            %), angles in degrees, on/off, popup items by name, colours as
                            #rrggbb or r,g,b (0 to 255)
  --params FILE             parameter values from a file of the effect's Save Parameters format
                            (a JSON array of {"id", "value"}, at most 4 MiB); --set values apply
                            after it. The file holds the values as the effect stores them, not
                            as --set takes them: percentages as fractions (0 to 20 for 0% to
                            2000%), angles in radians, colours as [red, green, blue] from 0 to 1,
                            popup items numbered from 0. 'glimmerhold params --json' gives each
                            range in both
  --depth 8|16|32           channel depth of the host's worlds; by default the input's: 16 for a
                            16-bit PNG, 8 for any other. Depth 16 holds 0 to 32768, 15 bits of
                            a 16-bit PNG; 32 keeps every level. The picture is written with 8
                            bits per channel at depth 8 and 16 bits at 16 and 32, clamped to 0..1
  --downsample N            renders a preview at 1/N, as a host does: OUT.png is IN.png's size
                            with each side divided by N, rounded down
  --progress                prints progress on standard error when it is not a terminal too, as
                            whole lines at each stage and every 5 s
  --force                   reads a picture or the parameters file from a terminal, standard
                            input or a file such as /dev/tty, and writes a picture to standard
                            output when it is a terminal; both are refused otherwise
  --module FILE             the plug-in module to load instead of the one built with glimmerhold
  -h, --help                prints this help

Speed: the effect renders on the machine's Vulkan device. On a software device a 1920x1080
picture at the defaults takes minutes, and a 3840x2160 one tens of minutes and about 2 GB of
memory. For a quicker result lower the effect's own resolution (--set "Working Resolution=1/4"),
or render a preview with --downsample 4.
)";

const char* const kParamsUsage = R"(Usage: glimmerhold params [--json]

Lists every parameter the effect defines for the host, one per line: name, group, type, default
and range or items, in the units that 'glimmerhold render --set' takes, and whether the effect's
panel hides or disables it at the defaults.

Options:
  --json                    prints the same as a JSON array, with each range also in the units
                            of a --params file ("paramsFileMin", "paramsFileMax")
  --module FILE             the plug-in module to load instead of the one built with glimmerhold
  -h, --help                prints this help
)";

// Adjacent literals join at compile time, so GLIMMERHOLD_VERSION has to expand to a string
// literal; the text ends in a newline like the usage texts.
const char* const kVersionText = "glimmerhold " GLIMMERHOLD_VERSION "\n";

namespace {

// One option a command accepts. A command's table of these decides which tokens ReadOptionToken
// recognises and whether the following word is taken as the option's value.
struct OptionForm {
    std::string_view mName;  // long form, with its dashes
    std::string_view mShort; // short form or empty
    bool mTakesValue = false;
};

// The options of render. ParseRender reads each one by its long name, because ReadCommand records
// a short form such as -o under its long name.
constexpr std::array kRenderOptions{
    OptionForm{"--output", "-o", true},    OptionForm{"--occlusion", "", true}, OptionForm{"--set", "", true},
    OptionForm{"--params", "", true},      OptionForm{"--depth", "", true},     OptionForm{"--downsample", "", true},
    OptionForm{"--progress", "", false},   OptionForm{"--force", "", false},    OptionForm{"--module", "", true},
    OptionForm{"--help", "-h", false},
};

// The options of params. --module is in both tables, so it is read only after the command word,
// never before it.
constexpr std::array kParamsOptions{
    OptionForm{"--json", "", false},
    OptionForm{"--module", "", true},
    OptionForm{"--help", "-h", false},
};

// Options that may be given more than once.
constexpr std::array kRepeatable{std::string_view("--set")};

// mName views a literal in one of the constexpr tables, so it outlives the ParsedCommand that
// holds it.
struct ParsedOption {
    std::string_view mName; // long form
    std::string mValue;
};

struct ParsedCommand {
    // Options in the order typed, with --set present once per time it was given; positional words
    // in order, those after "--" included.
    std::vector<ParsedOption> mOptions;
    std::vector<std::string> mPositionals;

    bool Has(std::string_view name) const
    {
        return std::any_of(mOptions.begin(), mOptions.end(), [&](const ParsedOption& o) { return o.mName == name; });
    }

    // The first value of the option. ReadCommand lets only --set repeat, so for every other option
    // this is the only value; ParseRender reads --set by walking mOptions instead.
    std::optional<std::string> Value(std::string_view name) const
    {
        for (const ParsedOption& option : mOptions) {
            if (option.mName == name) {
                return option.mValue;
            }
        }
        return std::nullopt;
    }
};

// Matches the whole token against a long or a short name. A short form left empty never matches,
// not even an empty token.
const OptionForm* FindOption(std::span<const OptionForm> forms, std::string_view token)
{
    const auto found = std::find_if(forms.begin(), forms.end(), [&](const OptionForm& form) {
        return token == form.mName || (!form.mShort.empty() && token == form.mShort);
    });
    return found == forms.end() ? nullptr : &*found;
}

// One option as typed: its name, and the value written into the same argument, if any.
struct OptionToken {
    const OptionForm* mForm = nullptr;
    std::optional<std::string> mAttached;
};

// "--name", "--name=value", "-o" and "-oVALUE". Short options do not combine ("-ho" is no "-h -o"):
// the only short flag, -h, leaves nothing for another option to do.
OptionToken ReadOptionToken(std::string_view command, std::span<const OptionForm> forms, std::string_view token)
{
    // For a long option the name ends at the first '=' (npos when there is none, so substr keeps
    // the whole token). A short one is the dash and one letter, because callers pass only tokens
    // of two or more characters.
    const bool isLong = token.starts_with("--");
    const std::size_t end = isLong ? token.find('=') : std::min<std::size_t>(2, token.size());
    const OptionForm* form = FindOption(forms, token.substr(0, end));
    // Unknown means no such name, or a short flag with text after it, as in "-hx". The message
    // quotes a long name without its value, so "--colour=red" reports "--colour", but quotes a
    // short token whole.
    if (!form || (!isLong && end < token.size() && !form->mTakesValue)) {
        throw UsageError(std::string(command), fmt::format("unknown option {}", isLong ? token.substr(0, end) : token));
    }
    OptionToken option{form, std::nullopt};
    // Text after the name becomes the value even when it is empty. "--output=" gives "", which
    // NonEmptyPath refuses; "--json=x" gives "x", which ReadCommand refuses as a value given to a
    // flag.
    if (end < token.size()) {
        option.mAttached = std::string(token.substr(isLong ? end + 1 : end));
    }
    return option;
}

// Splits the arguments of one command into options and positional arguments as getopt_long does:
// "--name value", "--name=value", "-o value", "-oVALUE"; everything after "--" is positional.
ParsedCommand ReadCommand(std::string_view command, std::span<const std::string> arguments,
                          std::span<const OptionForm> forms)
{
    ParsedCommand parsed;
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& token = arguments[i];
        // The first "--" ends option reading: "render -- -in.png" takes "-in.png" as the input.
        if (token == "--") {
            parsed.mPositionals.insert(parsed.mPositionals.end(), arguments.begin() + i + 1, arguments.end());
            break;
        }
        // A lone "-" is positional, so it can name standard input. Any other word starting with
        // '-' is read as an option, negative numbers such as "-5" included, and fails as unknown.
        if (token.size() < 2 || token[0] != '-') {
            parsed.mPositionals.push_back(token);
            continue;
        }
        const auto [form, attached] = ReadOptionToken(command, forms, token);
        ParsedOption option{form->mName, {}};
        if (form->mTakesValue) {
            if (attached) {
                option.mValue = *attached;
            } else if (i + 1 < arguments.size()) {
                option.mValue = arguments[++i];
            } else {
                throw UsageError(std::string(command), fmt::format("{} needs a value", token));
            }
        } else if (attached) {
            throw UsageError(std::string(command), fmt::format("{} takes no value", form->mName));
        }
        const bool repeatable = std::find(kRepeatable.begin(), kRepeatable.end(), form->mName) != kRepeatable.end();
        // seen holds long names, so "-o a --output b" counts as a repeat. The insert always runs,
        // so a repeatable option is recorded too.
        if (!seen.insert(form->mName).second && !repeatable) {
            throw UsageError(std::string(command), fmt::format("{} is given more than once", form->mName));
        }
        parsed.mOptions.push_back(std::move(option));
    }
    return parsed;
}

// Refuses an empty name, such as "--params=" or an empty quoted argument. "-" passes through, and
// callers treat it as a standard stream.
std::filesystem::path NonEmptyPath(const std::string& text, std::string_view what)
{
    if (text.empty()) {
        throw UsageError("render", fmt::format("{} needs a file name", what));
    }
    return text;
}

// Compares the last four characters with ".png", ignoring case; the name must be longer than the
// extension, so "x.PNG" passes and ".png" alone does not. std::equal passes the extension's
// character first, so only the name's character is lowered.
bool EndsWithPng(const std::string& name)
{
    constexpr std::string_view kExtension = ".png";
    return name.size() > kExtension.size() &&
           std::equal(kExtension.begin(), kExtension.end(), name.end() - std::ssize(kExtension),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

std::filesystem::path OutputPath(const std::string& text)
{
    const std::filesystem::path path = NonEmptyPath(text, "-o");
    // RefuseOtherKindsOfFile throws first when it objects. Only a name that is a regular file or
    // not yet taken, such as "out.jpg", reaches the UsageError; a name ending in .png is not
    // checked here at all.
    if (text != kStandardStream && !EndsWithPng(text)) {
        // A device or a folder is refused for what it is, whatever its name.
        RefuseOtherKindsOfFile(path);
        throw UsageError("render",
                         fmt::format("-o takes a name ending in .png, or - for standard output, not \"{}\"", text));
    }
    return path;
}

int ParseDownsample(const std::string& text)
{
    constexpr int kMaxFactor = std::numeric_limits<int>::max();
    int factor = 0;
    // The whole text must be the digits of an int: "4" gives 4, while "4x", " 4", "+4", "0", "-2"
    // and a number beyond int's range all throw.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor);
    if (error != std::errc() || end != text.data() + text.size() || factor < 1) {
        throw UsageError("render", fmt::format("--downsample takes a whole number from 1 to {}, not \"{}\"",
                                               kMaxFactor, text));
    }
    return factor;
}

// Only the exact texts "8", "16" and "32" count, and "32" selects the float worlds. Texts such as
// "08" or "16bit" are refused.
WorldDepth ParseDepth(const std::string& text)
{
    constexpr std::array<std::pair<std::string_view, WorldDepth>, 3> kDepths{{
        {"8", WorldDepth::Bits8},
        {"16", WorldDepth::Bits16},
        {"32", WorldDepth::Float},
    }};
    for (const auto& [name, depth] : kDepths) {
        if (text == name) {
            return depth;
        }
    }
    throw UsageError("render", fmt::format("--depth takes 8, 16 or 32, not \"{}\"", text));
}

// The checks run in a fixed order, so the first mistake found is the one reported. ReadCommand
// first finds unknown options, missing values and repeats. Then come the input count, the output,
// each --set, --occlusion, --params, --depth and --downsample.
Arguments ParseRender(std::span<const std::string> arguments)
{
    const ParsedCommand parsed = ReadCommand("render", arguments, kRenderOptions);
    Arguments result;
    // --help answers before the positional and value checks, so "render --help" with no input
    // prints help. An unknown option still fails first, inside ReadCommand.
    if (parsed.Has("--help")) {
        result.mCommand = HelpRequest{kRenderUsage};
        return result;
    }
    if (parsed.mPositionals.empty()) {
        throw UsageError("render", "no input image given");
    }
    if (parsed.mPositionals.size() > 1) {
        // Without -o, the second image is most likely meant as the output.
        const std::string_view hint = parsed.Has("--output") ? "" : "; write the output with -o OUT.png";
        throw UsageError("render",
                         fmt::format("one input image expected, {} given{}", parsed.mPositionals.size(), hint));
    }
    RenderArguments render;
    render.mInput = NonEmptyPath(parsed.mPositionals.front(), "the input");
    const std::optional<std::string> output = parsed.Value("--output");
    if (!output) {
        throw UsageError("render", "no output given (-o OUT.png)");
    }
    render.mOutput = OutputPath(*output);
    // Walks every option because --set may repeat. The order typed is kept, and that is the order
    // in which the settings apply.
    for (const ParsedOption& option : parsed.mOptions) {
        if (option.mName == "--set") {
            // Only the presence of '=' is checked here; "Name=" passes, and the name and value
            // themselves are not looked at.
            if (option.mValue.find('=') == std::string::npos) {
                throw UsageError("render", fmt::format("--set takes \"Name=value\", not \"{}\"", option.mValue));
            }
            render.mSettings.push_back(option.mValue);
        }
    }
    if (const auto occlusion = parsed.Value("--occlusion")) {
        render.mOcclusion = NonEmptyPath(*occlusion, "--occlusion");
        // Both would read the one standard input. Comparing the texts is enough, since only the
        // literal "-" stands for it.
        if (*occlusion == kStandardStream && render.mInput == kStandardStream) {
            throw UsageError("render", "only one picture can come from standard input: the input and --occlusion "
                                       "are both -");
        }
    }
    if (const auto params = parsed.Value("--params")) {
        render.mParamsFile = NonEmptyPath(*params, "--params");
    }
    if (const auto depth = parsed.Value("--depth")) {
        render.mDepth = ParseDepth(*depth);
    }
    if (const auto downsample = parsed.Value("--downsample")) {
        render.mDownsample = ParseDownsample(*downsample);
    }
    render.mProgress = parsed.Has("--progress");
    render.mForce = parsed.Has("--force");
    // Without --module the path stays empty, which Arguments takes to mean the module built with
    // the program.
    result.mModule = parsed.Value("--module").value_or("");
    result.mCommand = std::move(render);
    return result;
}

// The usage text of a command; null for a name no command has.
const char* CommandUsage(std::string_view command)
{
    if (command == "render") {
        return kRenderUsage;
    }
    if (command == "params") {
        return kParamsUsage;
    }
    return nullptr;
}

// help [COMMAND]
Arguments ParseHelp(std::span<const std::string> arguments)
{
    // More than one word is refused before any command is looked up; no words at all gives the
    // program's help.
    if (arguments.size() > 1) {
        throw UsageError("", fmt::format("help takes one command, {} given", arguments.size()));
    }
    if (arguments.empty()) {
        return {HelpRequest{kProgramUsage}, {}};
    }
    const char* usage = CommandUsage(arguments.front());
    if (!usage) {
        // Asking for help on an unknown command is a mistake in the program's own words, hence the
        // empty command.
        throw UsageError("", fmt::format("unknown command \"{}\"", arguments.front()));
    }
    return {HelpRequest{usage}, {}};
}

Arguments ParseParams(std::span<const std::string> arguments)
{
    const ParsedCommand parsed = ReadCommand("params", arguments, kParamsOptions);
    Arguments result;
    // As with render, --help answers even when there are stray positionals, but only after
    // ReadCommand has checked the options.
    if (parsed.Has("--help")) {
        result.mCommand = HelpRequest{kParamsUsage};
        return result;
    }
    if (!parsed.mPositionals.empty()) {
        throw UsageError("params", fmt::format("unexpected argument \"{}\"", parsed.mPositionals.front()));
    }
    result.mModule = parsed.Value("--module").value_or("");
    result.mCommand = ParamsArguments{parsed.Has("--json")};
    return result;
}

} // namespace

Arguments ParseCommandLine(std::span<const std::string> arguments)
{
    // No words at all is a usage mistake, not a request for help.
    if (arguments.empty()) {
        throw UsageError("", "no command given");
    }
    const std::string& command = arguments.front();
    const std::span<const std::string> rest = arguments.subspan(1);
    // Help and version are recognised only as the first word, and what follows them is ignored, so
    // "--help render" prints the program's help, not render's.
    if (command == "--help" || command == "-h") {
        return {HelpRequest{kProgramUsage}, {}};
    }
    if (command == "--version") {
        return {HelpRequest{kVersionText}, {}};
    }
    if (command == "help") {
        return ParseHelp(rest);
    }
    if (command == "render") {
        return ParseRender(rest);
    }
    if (command == "params") {
        return ParseParams(rest);
    }
    // Options such as --module are known only after a command, so "--module X render" ends here as
    // an unknown command.
    throw UsageError("", fmt::format("unknown command \"{}\"", command));
}

} // namespace host::cli
