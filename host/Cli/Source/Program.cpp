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

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace host::cli {
namespace {

// The parameter whose layer --occlusion gives.
constexpr std::string_view kOcclusionName = "Occlusion";

Image LoadImage(const std::filesystem::path& path, std::string_view role)
{
    try {
        return Image::LoadPNG(path);
    } catch (const std::exception& error) {
        throw InputError(fmt::format("{}: {}", role, error.what()));
    }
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

void Render(const RenderArguments& render, const std::filesystem::path& module, std::ostream& err,
            const ProgramEnvironment& environment)
{
    CheckOutputPath(render.mOutput);
    FrameRequest frame;
    frame.mInput = LoadImage(render.mInput, "Input image");
    if (render.mOcclusion) {
        frame.mOcclusion = LoadImage(*render.mOcclusion, "Occlusion image");
        if (frame.mOcclusion->mWidth != frame.mInput.mWidth || frame.mOcclusion->mHeight != frame.mInput.mHeight) {
            throw InputError(fmt::format("The occlusion image {} is {}x{}, the input image {}x{}: they must match",
                                         render.mOcclusion->string(), frame.mOcclusion->mWidth,
                                         frame.mOcclusion->mHeight, frame.mInput.mWidth, frame.mInput.mHeight));
        }
    }
    frame.mDepth = render.mDepth;
    frame.mDownsample = render.mDownsample;

    ProgressLine progress(err, render.mProgress || environment.mErrorIsTerminal);
    progress.SetStage("setting up the effect");
    EffectSession session(module);
    const ParameterTable& parameters = session.Parameters();
    std::vector<ValueChange> changes;
    if (render.mParamsFile) {
        changes = ReadParamsFile(parameters, *render.mParamsFile);
    }
    for (ValueChange& change : ParseSettings(parameters, render.mSettings)) {
        changes.push_back(change);
    }
    frame.mOcclusionIndex = parameters.Find(kOcclusionName).mIndex;
    ApplyChanges(session.Host().Params(), changes);
    session.PlaceOnLayer(render.mInput.filename().string(), frame.mInput.mWidth, frame.mInput.mHeight);
    session.SetUpSequence();

    progress.SetStage(fmt::format("rendering {}x{} at depth {}", frame.mInput.mWidth, frame.mInput.mHeight,
                                  DepthName(frame.mDepth)));
    RenderedFrame rendered = RenderFrame(session, frame);
    std::vector<std::string> problems = std::move(rendered.mProblems);
    for (std::string& problem : session.Close()) {
        problems.push_back(std::move(problem));
    }
    RequireNoProblems(problems, "the render");
    const std::vector<uint8_t> png = EncodePng(rendered.mPicture, BitsPerChannel(render.mDepth));
    WriteFileReplacing(render.mOutput, png);
    progress.Finish();
}

void ListParams(const ParamsArguments& params, const std::filesystem::path& module, std::ostream& out)
{
    EffectSession session(module);
    if (params.mJson) {
        WriteParamsJson(out, session.Parameters());
    } else {
        WriteParamsText(out, session.Parameters());
    }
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
        const std::filesystem::path module = ModuleOf(parsed, environment);
        if (const auto* help = std::get_if<HelpRequest>(&parsed.mCommand)) {
            out << help->mText;
        } else if (const auto* render = std::get_if<RenderArguments>(&parsed.mCommand)) {
            Render(*render, module, err, environment);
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
    } catch (const std::exception& error) {
        err << "glimmerhold: " << error.what() << '\n';
        return static_cast<int>(ExitCode::Failure);
    }
}

} // namespace host::cli
