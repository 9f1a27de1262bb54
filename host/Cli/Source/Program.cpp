#include <GlimmerholdCli/Program.h>

#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/CommandLine.h>
#include <GlimmerholdCli/EffectSession.h>
#include <GlimmerholdCli/FrameRender.h>
#include <GlimmerholdCli/ParameterValues.h>
#include <GlimmerholdCli/ParamsFile.h>
#include <GlimmerholdCli/ParamsListing.h>
#include <GlimmerholdCli/PngOutput.h>
#include <GlimmerholdCli/ProgressLine.h>
#include <GlimmerholdCli/StandardStreams.h>
#include <GlimmerholdCli/Walls.h>

#include <GlimmerholdHost/PngFiles.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstring>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace host::cli {
namespace {

// The parameter whose layer --occlusion gives.
constexpr std::string_view kOcclusionName = "Occlusion";

bool IsStandardStream(const std::filesystem::path& path)
{
    return path == std::filesystem::path(kStandardStream);
}

// A picture the command line names: a PNG file, or standard input for "-". A file that turns out to
// be a terminal once opened (/dev/tty, /dev/stdin, a link to one) is refused as standard input is,
// unless readTerminal.
PngPicture LoadPicture(const std::filesystem::path& path, std::string_view role, bool readTerminal,
                       const ProgramEnvironment& environment)
{
    const bool standard = IsStandardStream(path);
    const std::string name = standard ? "from standard input" : path.string();
    try {
        if (standard) {
            if (!environment.mStandardInput) {
                throw PictureFileError(name, "cannot be read: standard input is closed");
            }
            return ReadPng(*environment.mStandardInput, name);
        }
        PngFile file(path);
        if (file.IsTerminal() && !readTerminal) {
            throw UsageError("render", fmt::format("the {} {} is a terminal: give the picture in a file or through a "
                                                   "pipe, or --force to read it from the terminal",
                                                   role, name));
        }
        return file.Read();
    } catch (const PictureFileError& error) {
        throw InputError(fmt::format("The {} {} {}", role, name, error.Reason()));
    } catch (const PictureMemoryError& error) {
        throw HostError(fmt::format("Not enough memory to decode the {} {}, a {}x{} picture", role, name,
                                    error.mWidth, error.mHeight));
    }
}

// A picture is neither read from a terminal, where nothing may ever come, nor written to one, where
// it would show as garbage, unless --force asks for it. The standard streams are checked here, before
// anything is done; a file is checked once it is opened, whatever its name.
void CheckTerminals(const RenderArguments& render, const ProgramEnvironment& environment)
{
    if (render.mForce) {
        return;
    }
    const bool readsInput =
        IsStandardStream(render.mInput) || (render.mOcclusion && IsStandardStream(*render.mOcclusion));
    if (readsInput && environment.mInputIsTerminal) {
        throw UsageError("render", "standard input is a terminal: give the picture with '< IN.png' or through a pipe, "
                                   "or --force to read it from the terminal");
    }
    if (IsStandardStream(render.mOutput) && environment.mOutputIsTerminal) {
        throw UsageError("render", "standard output is a terminal: send the picture to a file with '> OUT.png' or "
                                   "through a pipe, or --force to write it to the terminal");
    }
}

void CheckDownsample(int factor, const Image& input)
{
    const int width = DownsampledFrameSide(input.mWidth, factor);
    const int height = DownsampledFrameSide(input.mHeight, factor);
    if (width < 1 || height < 1) {
        throw UsageError("render", fmt::format("--downsample {} leaves no pixel of the {}x{} input: the frame would "
                                               "be {}x{}",
                                               factor, input.mWidth, input.mHeight, width, height));
    }
}

WorldDepth DepthOf(const RenderArguments& render, const PngPicture& input)
{
    return render.mDepth.value_or(input.mBitDepth == 16 ? WorldDepth::Bits16 : WorldDepth::Bits8);
}

int BitsPerChannel(WorldDepth depth)
{
    return depth == WorldDepth::Bits8 ? 8 : 16;
}

std::string_view DepthName(WorldDepth depth)
{
    switch (depth) {
    case WorldDepth::Bits8:
        return "8";
    case WorldDepth::Bits16:
        return "16";
    case WorldDepth::Float:
        return "32";
    }
    return "?";
}

// A failed set-down, or anything the effect left with the host or misused, fails the work even when
// every command answered success: a real host would be left with it.
void RequireNoProblems(const std::vector<std::string>& problems, std::string_view work)
{
    if (!problems.empty()) {
        throw HostError(fmt::format("The host found problems after {}: {}", work, fmt::join(problems, "; ")));
    }
}

std::filesystem::path ModuleOf(const Arguments& arguments, const ProgramEnvironment& environment)
{
    return arguments.mModule.empty() ? environment.mDefaultModule : arguments.mModule;
}

// Runs work; running out of memory there is told as what the program was doing, which
// std::bad_alloc alone does not say.
template <typename Work>
decltype(auto) WhileDoing(std::string_view doing, Work&& work)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        throw HostError(fmt::format("Not enough memory while {}", doing));
    }
}

bool WritesToStandardOutput(const Arguments& arguments)
{
    const auto* render = std::get_if<RenderArguments>(&arguments.mCommand);
    return !render || IsStandardStream(render->mOutput);
}

// Why out refused what was written: the system's reason when out writes to a descriptor.
std::string OutputFailure(const std::ostream& out)
{
    const auto* output = dynamic_cast<const DescriptorOutput*>(out.rdbuf());
    return output && output->Error() != 0 ? std::strerror(output->Error()) : "it cannot be written";
}

// What was written to standard output has to reach it: a full disk, a file at its size limit or a
// descriptor that cannot be written fails the command, which would otherwise end well with its output
// cut short or lost.
void FlushOutput(std::ostream& out)
{
    out.flush();
    if (!out) {
        throw HostError(fmt::format("standard output: {}", OutputFailure(out)));
    }
}

void WriteToStream(std::ostream& out, std::span<const uint8_t> bytes)
{
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    FlushOutput(out);
}

// Warns about each value given that differs from the parameter's default while the effect hides or
// disables the parameter with the values as they now stand: the user expects a change that the
// render will not show. The effect decides in UPDATE_PARAMS_UI, as it does for a host's panel.
void WarnAboutValuesWithoutEffect(EffectSession& session, std::span<const ValueChange> changes, const Warn& warn)
{
    session.UpdateParamsUI();
    const PanelStates panel = session.Panel();
    std::set<PF_ParamIndex> warned;
    for (const ValueChange& change : changes) {
        const Parameter& parameter = *session.Parameters().FindByIndex(change.mIndex);
        const PF_ParamDef& current = session.Host().Params().Value(change.mIndex);
        if (!warned.insert(change.mIndex).second ||
            FormatValue(parameter, current.u) == FormatValue(parameter, parameter.mDefault)) {
            continue;
        }
        const PanelState& state = panel.at(change.mIndex);
        if (state.mHidden || state.mDisabled) {
            warn(fmt::format("\"{}\" is {} with these settings: its value {} has no effect",
                             parameter.QualifiedName(), state.mHidden ? "hidden" : "disabled",
                             FormatValue(parameter, current.u)));
        }
    }
}

// The effect goes on when no light can travel, and the user sees the picture come back unlit.
void WarnWhenAllWalls(EffectSession& session, const Image& input, const Warn& warn)
{
    if (const std::optional<WallRule> rule = ReadWallRule(session.Parameters(), session.Host().Params())) {
        if (const std::optional<std::string> warning = AllWallsWarning(input, *rule)) {
            warn(*warning);
        }
    }
}

void Render(const RenderArguments& render, const std::filesystem::path& module, std::ostream& out, std::ostream& err,
            const ProgramEnvironment& environment)
{
    CheckTerminals(render, environment);
    const std::optional<std::filesystem::path> target =
        IsStandardStream(render.mOutput) ? std::nullopt : std::optional(ResolveOutputPath(render.mOutput));
    PngPicture input = LoadPicture(render.mInput, "input image", render.mForce, environment);
    FrameRequest frame;
    frame.mDepth = DepthOf(render, input);
    frame.mInput = std::move(input.mImage);
    CheckDownsample(render.mDownsample, frame.mInput);
    if (render.mOcclusion) {
        frame.mOcclusion = LoadPicture(*render.mOcclusion, "occlusion image", render.mForce, environment).mImage;
        if (frame.mOcclusion->mWidth != frame.mInput.mWidth || frame.mOcclusion->mHeight != frame.mInput.mHeight) {
            throw InputError(fmt::format("The occlusion image {} is {}x{}, the input image {}x{}: they must match",
                                         render.mOcclusion->string(), frame.mOcclusion->mWidth,
                                         frame.mOcclusion->mHeight, frame.mInput.mWidth, frame.mInput.mHeight));
        }
    }
    frame.mDownsample = render.mDownsample;

    const ProgressDisplay display = environment.mErrorIsTerminal ? ProgressDisplay::Line
                                    : render.mProgress           ? ProgressDisplay::Log
                                                                 : ProgressDisplay::None;
    ProgressLine progress(err, display, "setting up the effect", environment.mProgressDelay);
    const Warn warn = [&progress](const std::string& text) { progress.Message("glimmerhold: warning: " + text); };
    EffectSession session = WhileDoing("setting up the effect", [&] { return EffectSession(module); });
    const ParameterTable& parameters = session.Parameters();
    std::vector<ValueChange> changes;
    if (render.mParamsFile) {
        changes = ReadParamsFile(parameters, *render.mParamsFile, warn, render.mForce);
    }
    for (ValueChange& change : ParseSettings(parameters, render.mSettings)) {
        changes.push_back(change);
    }
    frame.mOcclusionIndex = parameters.Find(kOcclusionName).mIndex;
    ApplyChanges(session.Host().Params(), changes);
    session.PlaceOnLayer(IsStandardStream(render.mInput) ? "standard input" : render.mInput.filename().string(),
                         frame.mInput.mWidth, frame.mInput.mHeight);
    session.SetUpSequence();
    WarnAboutValuesWithoutEffect(session, changes, warn);
    WarnWhenAllWalls(session, frame.mInput, warn);

    const std::string rendering =
        fmt::format("rendering {}, depth {}", DescribeRenderSize(session, frame), DepthName(frame.mDepth));
    progress.SetStage(rendering);
    RenderedFrame rendered = WhileDoing(rendering, [&] { return RenderFrame(session, frame); });
    std::vector<std::string> problems = std::move(rendered.mProblems);
    for (std::string& problem : session.Close()) {
        problems.push_back(std::move(problem));
    }
    RequireNoProblems(problems, "the render");
    const Image& picture = rendered.mPicture;
    WhileDoing(fmt::format("writing the {}x{} picture", picture.mWidth, picture.mHeight), [&] {
        const std::vector<uint8_t> png = EncodePng(picture, BitsPerChannel(frame.mDepth));
        if (target) {
            WriteFileReplacing(*target, png);
        } else {
            WriteToStream(out, png);
        }
    });
    progress.Finish();
}

void ListParams(const ParamsArguments& params, const std::filesystem::path& module, std::ostream& out)
{
    EffectSession session = WhileDoing("setting up the effect", [&] { return EffectSession(module); });
    WhileDoing("listing the parameters", [&] {
        // The panel as a host shows it once the effect is applied to a layer, the effect's UI rules
        // run on the defaults; the layer's size does not matter.
        session.PlaceOnLayer("Layer", 1920, 1080);
        session.SetUpSequence();
        session.UpdateParamsUI();
        const PanelStates panel = session.Panel();
        if (params.mJson) {
            WriteParamsJson(out, session.Parameters(), panel);
        } else {
            WriteParamsText(out, session.Parameters(), panel);
        }
    });
    FlushOutput(out);
    RequireNoProblems(session.Close(), "listing the parameters");
}

std::string HelpHint(const UsageError& error)
{
    return error.Command().empty() ? "Run 'glimmerhold --help' for usage."
                                   : fmt::format("Run 'glimmerhold {} --help' for its options.", error.Command());
}

} // namespace

int RunProgram(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
               const ProgramEnvironment& environment)
{
    try {
        const Arguments parsed = ParseCommandLine(arguments);
        if (environment.mOutputClosed && WritesToStandardOutput(parsed)) {
            throw HostError("standard output is closed");
        }
        const std::filesystem::path module = ModuleOf(parsed, environment);
        if (const auto* help = std::get_if<HelpRequest>(&parsed.mCommand)) {
            out << help->mText;
            FlushOutput(out);
        } else if (const auto* render = std::get_if<RenderArguments>(&parsed.mCommand)) {
            Render(*render, module, out, err, environment);
        } else {
            ListParams(std::get<ParamsArguments>(parsed.mCommand), module, out);
        }
        return static_cast<int>(ExitCode::Ok);
    } catch (const UsageError& error) {
        const std::string prefix = error.Command().empty() ? "glimmerhold" : "glimmerhold " + error.Command();
        err << prefix << ": " << error.what() << '\n' << HelpHint(error) << '\n';
        return static_cast<int>(error.Code());
    } catch (const CliError& error) {
        err << "glimmerhold: " << error.what() << '\n';
        return static_cast<int>(error.Code());
    } catch (const std::bad_alloc&) {
        err << "glimmerhold: Not enough memory\n";
        return static_cast<int>(ExitCode::Failure);
    } catch (const std::exception& error) {
        err << "glimmerhold: " << error.what() << '\n';
        return static_cast<int>(ExitCode::Failure);
    }
}

} // namespace host::cli
