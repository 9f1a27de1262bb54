// The per-user settings store reading a section file: a file it skips stays as it was; a file it
// reads is written back as the same value, indented, and reads back to it.
#include "../Support/FuzzCheck.h"

#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Misc/Win/PersistentJsonData.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The store's folder under a per-user folder of this run.
std::filesystem::path SettingsFolder()
{
    static const std::filesystem::path folder = [] {
        std::string base = (std::filesystem::temp_directory_path() / "ko-fuzz-settings-XXXXXX").string();
        if (mkdtemp(base.data()) == nullptr) {
            fuzz::Fail("cannot make a temporary folder");
        }
        setenv("XDG_CONFIG_HOME", base.c_str(), 1);
        return ko::PersistentJsonData::Directory();
    }();
    return folder;
}

std::string Contents(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::filesystem::path folder = SettingsFolder();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "Section.json";
    const std::string input(fuzz::AsText(data, size));
    std::ofstream(file, std::ios::binary) << input;

    nlohmann::json read;
    {
        auto store = ko::PersistentJsonData::Create();
        read = store->GetSectionData("Section");
    }
    // The owning pointer's deleter has written the section back, unless the store skipped it.
    const std::string written = Contents(file);
    if (read.is_null() && written == input) {
        return 0;
    }
    fuzz::Check(ko::ParseJSONInput(written) == read, "a section is written back as another value");
    return 0;
}
