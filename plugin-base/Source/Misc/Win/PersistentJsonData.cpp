#include <PluginBase/Misc/Win/PersistentJsonData.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Log.h>
#include <PluginBase/Misc/FileReplacement.h>
#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Version.h>

#include "../../Platform/UserFolder.h"
#include "../PathUtf8.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

namespace ko {
namespace {

constexpr auto kSectionExtension = ".json";
constexpr int kIndent = 4;

std::filesystem::path GetBaseDir(const char* suffix)
{
    const std::string product = std::string(GetPluginName()) + suffix;
    return platform::GetUserDataFolder() / "Veltrano" / "Plugins" / PathFromUtf8(product);
}

void CreateFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw std::filesystem::filesystem_error("create_directories", folder, error);
    }
}

// A section file that cannot be read is passed over: the session runs without its settings, and the
// file, left out of the store, is never written back, so that the user can still mend it.
void SkipSection(const std::filesystem::path& path, std::string_view reason)
{
    LogErrorWithCallStack(fmt::format("Settings file {} is skipped and left as it is: {}", PathToUtf8(path), reason));
}

// The value of a section file, or nothing when the file is skipped. Only a regular file (or a link
// to one) is opened: a FIFO would block the load, and a device could feed it without end.
std::optional<nlohmann::json> ReadSection(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    if (type != std::filesystem::file_type::regular) {
        SkipSection(path, error                                         ? error.message()
                          : type == std::filesystem::file_type::directory ? "it is a folder"
                                                                          : "it is not a regular file");
        return std::nullopt;
    }
    std::ifstream stream(path);
    if (!stream.is_open()) {
        SkipSection(path, fmt::format("it cannot be opened ({})", std::strerror(errno)));
        return std::nullopt;
    }
    try {
        return ReadJSONInput(stream);
    } catch (const nlohmann::json::exception& e) {
        SkipSection(path, e.what());
    } catch (const std::ios_base::failure& e) {
        SkipSection(path, e.what());
    }
    return std::nullopt;
}

// The section file, or the file its links lead to, is replaced only by complete content with the
// permissions, owner and group it had: a failed write, or a file the process may not write, leaves
// the previous file as it was. Why it failed goes to the log; the error keeps the store's own text.
// A file that has its content but could not be made durable is written, and the log says so.
void WriteSection(const std::filesystem::path& folder, const std::string& name, const nlohmann::json& data)
{
    const std::string text = data.dump(kIndent, ' ', false);
    const std::filesystem::path path = folder / PathFromUtf8(name + kSectionExtension);
    try {
        WriteFileReplacing(path, std::as_bytes(std::span(text)));
    } catch (const NotDurableError& e) {
        LogErrorWithCallStack(fmt::format("Settings file {} is written but not made durable, so a power loss may "
                                          "still undo it: {}",
                                          PathToUtf8(path), e.what()));
    } catch (const std::system_error& e) {
        LogErrorWithCallStack(
            fmt::format("Settings file {} is not written and keeps what it held: {}", PathToUtf8(path), e.what()));
        KO_FAIL("Failed to open file for writing: {}", PathToUtf8(path));
    }
}

} // namespace

OwningPtr<PersistentJsonData> PersistentJsonData::Create()
{
    return OwningPtr<PersistentJsonData>(new PersistentJsonData, [](void* object) {
        auto* store = static_cast<PersistentJsonData*>(object);
        try {
            store->SaveSections();
        } catch (...) {
            LogCurrentException(false);
        }
        delete store;
    });
}

PersistentJsonData::PersistentJsonData()
{
    LoadSections();
}

std::filesystem::path PersistentJsonData::GetDirectory() const
{
    return Directory();
}

std::filesystem::path PersistentJsonData::Directory()
{
    return GetBaseDir("AE");
}

nlohmann::json PersistentJsonData::GetSectionData(const std::string& name)
{
    std::lock_guard lock(mMutex);
    const auto found = mSections.find(name);
    if (found == mSections.end()) {
        return nullptr;
    }
    std::lock_guard sectionLock(found->second.mMutex);
    return found->second.mData;
}

void PersistentJsonData::LoadSections()
{
    const std::filesystem::path folder = GetDirectory();
    CreateFolder(folder);
    std::lock_guard lock(mMutex);
    // Filled aside, so that a failed load leaves the sections the store had.
    std::unordered_map<std::string, Section> sections;
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    if (error) {
        throw std::filesystem::filesystem_error("directory_iterator::directory_iterator", folder, error);
    }
    while (entry != std::filesystem::directory_iterator()) {
        const std::filesystem::path& path = entry->path();
        if (path.extension() == kSectionExtension) {
            if (std::optional<nlohmann::json> data = ReadSection(path)) {
                sections[PathToUtf8(path.stem())].mData = std::move(*data);
            }
        }
        entry.increment(error);
        if (error) {
            throw std::filesystem::filesystem_error("directory_iterator::operator++", folder, error);
        }
    }
    mSections.swap(sections);
}

void PersistentJsonData::SaveSections()
{
    const std::filesystem::path folder = GetDirectory();
    CreateFolder(folder);
    std::lock_guard lock(mMutex);
    std::exception_ptr firstFailure;
    for (const auto& [name, section] : mSections) {
        try {
            WriteSection(folder, name, section.mData);
        } catch (...) {
            if (firstFailure) {
                LogCurrentException(false);
            } else {
                firstFailure = std::current_exception();
            }
        }
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}

} // namespace ko
