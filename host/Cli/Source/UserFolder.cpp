#include <GlimmerholdCli/UserFolder.h>

#include <PluginBase/Misc/UserConfigFolder.h>

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace host::cli {
namespace {

constexpr const char* kChoice = "set XDG_CONFIG_HOME to the absolute path of another folder";

// The folder the effect keeps its log and settings in, as its settings store names it.
std::optional<std::filesystem::path> EffectFolder()
{
    const std::optional<std::filesystem::path> base = ko::FindUserConfigFolder();
    if (!base) {
        return std::nullopt;
    }
    return *base / "Veltrano" / "Plugins" / "GlimmerholdAE";
}

// Whether a new file can be made in folder: by trying, as the effect makes its log file, since
// access() answers root by the permission bits, which a folder of the kernel's overrules. The file
// is removed at once.
std::error_code NewFileRefusal(const std::filesystem::path& folder)
{
    const std::filesystem::path probe = folder / fmt::format(".glimmerhold-{}.probe", ::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

std::string Problem(const char* failure, std::error_code reason, const std::filesystem::path& folder)
{
    return fmt::format("{} ({}): {} [{}]", failure, kChoice, reason.message(), folder.string());
}

} // namespace

std::optional<std::string> PerUserFolderProblem()
{
    const std::optional<std::filesystem::path> folder = EffectFolder();
    if (!folder) {
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    if (error) {
        return Problem("cannot create the per-user folder", error, *folder);
    }
    if (const std::error_code refusal = NewFileRefusal(*folder)) {
        return Problem("cannot open a log file in the per-user folder", refusal, *folder);
    }
    return std::nullopt;
}

} // namespace host::cli
