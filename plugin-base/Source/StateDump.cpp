/*
 * Writes debug dumps of a render into a StateDump folder under the persistent data directory. Each
 * input image that has pixels goes to an inputs folder as JSON, raw row and TGA files. The draw
 * info, output image, plug-in state and input requests go together into one JSON state file. The
 * constructor clears earlier input files once, and DumpInput and DumpState then write during the
 * render. Every write runs through Logged, so failures are logged and never reach the renderer,
 * and a failed folder setup disables the whole dump.
 */
#include <PluginBase/StateDump.h>

#include <PluginBase/DrawInfo.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Log.h>
#include <PluginBase/Misc/ImageFiles.h>
#include <PluginBase/Misc/Win/PersistentJsonData.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginState.h>
#include <PluginBase/StateJSON.h>

#include "Misc/PathUtf8.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>

namespace ko {
namespace {

constexpr auto kFolderName = "StateDump";
constexpr auto kStateFileName = "StateDump.kos";
constexpr auto kInputsFolderName = "StateInputs";
// Clearing the inputs folder deletes only files with these extensions.
constexpr std::array<std::string_view, 3> kInputExtensions{".json", ".dat", ".tga"};
constexpr int kIndent = 2;
// Besides control characters: separators, and what Windows refuses in a file name.
constexpr std::string_view kUnsafeCharacters = "/\\:*?\"<>|";

bool IsUnsafe(char character)
{
    const auto code = static_cast<unsigned char>(character);
    // Catches bytes below 0x20 and DEL; bytes of 0x80 and above, as in UTF-8 names, pass
    // unchanged.
    return code < 0x20 || code == 0x7f || kUnsafeCharacters.find(character) != std::string_view::npos;
}

// The files a dump writes into its inputs folder; links and folders are never among them.
bool IsInputFile(const std::filesystem::directory_entry& entry)
{
    // symlink_status looks at the entry itself, so a link is never followed to a regular file it
    // points to.
    const std::string extension = entry.path().extension().string();
    return entry.symlink_status().type() == std::filesystem::file_type::regular &&
           std::find(kInputExtensions.begin(), kInputExtensions.end(), extension) != kInputExtensions.end();
}

void ClearInputs(const std::filesystem::path& folder)
{
    // The folder is made first so the iterator does not fail on a first run. Only matching regular
    // files are removed, and anything else stays.
    std::filesystem::create_directories(folder);
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        if (IsInputFile(entry)) {
            std::filesystem::remove(entry.path());
        }
    }
}

std::ofstream OpenForWriting(const std::filesystem::path& file, std::ios::openmode mode)
{
    // Truncation is always added, so an earlier, longer file leaves no tail behind.
    std::ofstream stream(file, mode | std::ios::trunc);
    if (!stream) {
        KO_FAIL("Failed to open \"{}\" for writing", PathToUtf8(file));
    }
    return stream;
}

void WriteJSON(const std::filesystem::path& file, const nlohmann::json& value)
{
    std::ofstream stream = OpenForWriting(file, std::ios::out);
    stream << value.dump(kIndent);
    // flush reports write errors here, before the stream closes.
    if (!stream.flush()) {
        KO_FAIL("Failed to write \"{}\"", PathToUtf8(file));
    }
}

void WriteRows(const std::filesystem::path& file, const ImageInfo& image)
{
    std::ofstream stream = OpenForWriting(file, std::ios::out | std::ios::binary);
    // Writes every row at its full stride, padding included: mRowBytes times mHeight bytes,
    // computed as streamsize.
    const std::streamsize size = std::streamsize{image.mRowBytes} * image.mHeight;
    if (!stream.write(reinterpret_cast<const char*>(image.mPixels), size).flush()) {
        KO_FAIL("Failed to write \"{}\"", PathToUtf8(file));
    }
}

// A picture that cannot be written leaves no empty or partial file behind.
void WriteTGA(const std::filesystem::path& file, const ImageInfo& image)
{
    try {
        SaveTGA(image, file);
    } catch (...) {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from replacing the exception being
        // rethrown.
        std::filesystem::remove(file, ignored);
        throw;
    }
}

nlohmann::json RequestToJSON(const InputClipRequest& request, const ParametersManagerBase& manager)
{
    // at throws for an index outside the descriptions, and the caller's Logged turns that into a
    // log entry.
    const ParameterDescription& description = manager.GetDescriptions().at(static_cast<std::size_t>(request.mIndex));
    return {
        {"Index", request.mIndex},
        {"Empty", request.mEmpty},
        {"Name", description.fullName},
        {"Type", request.mType},
        {"ResultClipType", static_cast<int32_t>(request.mResultClipType)},
        {"OverridePremulitplyAlpha", static_cast<int32_t>(request.mOverridePremulitplyAlpha)},
        {"Rect",
         {{"mX", request.mRect.x}, {"mY", request.mRect.y}, {"mWidth", request.mRect.width},
          {"mHeight", request.mRect.height}}},
        {"Frames", request.mFrames.size()},
    };
}

// Runs body; whatever it throws is logged under what, and the render goes on. False after a failure.
template <typename Body>
bool Logged(std::string_view what, Body&& body) noexcept
{
    try {
        body();
        return true;
    } catch (const std::exception& exception) {
        // Both handlers log with a call stack and then fall through to return false.
        LogErrorWithCallStack(fmt::format("The render-state dump failed to {}: {}", what, exception.what()));
    } catch (...) {
        LogErrorWithCallStack(fmt::format("The render-state dump failed to {}", what));
    }
    return false;
}

} // namespace

StateDump::StateDump(bool enabled, const ParametersManagerBase& manager)
    : mEnabled(enabled)
    , mManager(&manager)
{
    if (!mEnabled) {
        return;
    }
    // Without its own folder the dump writes nothing at all, rather than somewhere else.
    mEnabled = Logged("prepare its folder", [this] {
        // Directory runs inside Logged too, so a failure to resolve the folder also disables the
        // dump.
        mFolder = Directory();
        ClearInputs(mFolder / kInputsFolderName);
    });
}

void StateDump::DumpInput(const InputClipRequest& request, int32_t framePosition, const ImageInfo& image) noexcept
{
    // Empty requests and images without pixels are skipped silently.
    if (!mEnabled || request.mEmpty || !image.mPixels) {
        return;
    }
    Logged("write an input image", [&] {
        // The parameter's full name, made file-safe, names the three files. For example, "Layer:
        // A/B" at frame 3 gives Layer_ A_B_3.json, .dat and .tga.
        const std::string& name = mManager->GetDescriptions().at(static_cast<std::size_t>(request.mIndex)).fullName;
        const std::filesystem::path base =
            mFolder / kInputsFolderName / PathFromUtf8(InputBaseName(name, framePosition));
        // The files are written in this order, and a failure stops the rest. Only the TGA step
        // removes its own partial file.
        WriteJSON(std::filesystem::path(base).concat(".json"), image);
        WriteRows(std::filesystem::path(base).concat(".dat"), image);
        WriteTGA(std::filesystem::path(base).concat(".tga"), image);
    });
}

void StateDump::DumpState(const DrawInfo& drawInfo, const PluginState& state, const ImageInfo& output,
                          const std::vector<InputClipRequest>& requests) noexcept
{
    if (!mEnabled) {
        return;
    }
    Logged("write the render state", [&] {
        // array() makes an empty request list dump as [] rather than null.
        nlohmann::json requestsJSON = nlohmann::json::array();
        for (const InputClipRequest& request : requests) {
            requestsJSON.push_back(RequestToJSON(request, *mManager));
        }
        const nlohmann::json dump{
            {"DrawInfo", {{"mOutputInfo", drawInfo.mOutputInfo}, {"mCameraInfo", drawInfo.mCameraInfo}}},
            {"ImageInfo", output},
            {"State", state.ToJson(mManager->GetPacker())},
            {"InputClipRequests", std::move(requestsJSON)},
        };
        // Each call overwrites the single state file, so it holds only the latest call's state.
        WriteJSON(mFolder / kStateFileName, dump);
    });
}

std::filesystem::path StateDump::Directory()
{
    return PersistentJsonData::Directory() / kFolderName;
}

std::string StateDump::InputBaseName(const std::string& name, int32_t framePosition)
{
    std::string safe = name;
    std::replace_if(safe.begin(), safe.end(), IsUnsafe, '_');
    // Each ".." becomes "__". Searching again from the same spot catches longer runs, e.g. "...."
    // becomes "____". With separators already replaced, the result names a single file inside the
    // inputs folder.
    for (std::size_t dots = safe.find(".."); dots != std::string::npos; dots = safe.find("..", dots)) {
        safe.replace(dots, 2, "__");
    }
    // The frame position is appended after an underscore, so each frame of one parameter gets its
    // own files.
    return fmt::format("{}_{}", safe, framePosition);
}

} // namespace ko
