/*
 * Turns a rendered Image into PNG bytes in memory and readies and writes the file they go to.
 * EncodePng packs the pixels into RGBA rows, points libpng at them through a PngWrite, runs the
 * libpng calls under setjmp, then frees libpng's structures and throws if encoding failed.
 * ResolveOutputPath runs before anything is rendered: it refuses outputs that are not regular
 * files, follows links, checks each part of the folder, write access, name length and the existing
 * file, and returns the path the links lead to. WriteFileReplacing then writes the bytes there,
 * turning system errors into HostError messages.
 */
#include <GlimmerholdCli/PngOutput.h>

#include <GlimmerholdCli/CliError.h>

#include <PluginBase/Misc/FileKind.h>
#include <PluginBase/Misc/FileReplacement.h>

#include <fmt/format.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace host::cli {
namespace {

// What the guarded libpng calls need; plain data only, as libpng reports errors with longjmp.
struct PngWrite {
    // Both libpng structures are freed by EncodePng whether or not writing succeeded.
    png_structp mPng = nullptr;
    png_infop mInfo = nullptr;
    png_uint_32 mWidth = 0;
    png_uint_32 mHeight = 0;
    int mBits = 8;
    // One pointer per image row, each into the packed buffer, which must outlive the write.
    png_bytep* mRows = nullptr;
    // Handed to libpng as its io pointer, where AppendBytes finds it again.
    std::vector<uint8_t>* mOutput = nullptr;
};

// libpng's write callback: each piece of encoded output is appended to the vector.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* output = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    output->insert(output->end(), data, data + length);
}

// The output is an in-memory vector, so there is nothing to flush.
void Flush(png_structp) { }

bool WritePngGuarded(PngWrite& write)
{
    // libpng's error handler longjmps back here, making setjmp return nonzero, and the write is
    // reported as failed.
    if (setjmp(png_jmpbuf(write.mPng)) != 0) {
        return false;
    }
    png_set_write_fn(write.mPng, write.mOutput, &AppendBytes, &Flush);
    // Bit depth is 8 or 16 per channel, four channels with alpha, no interlacing.
    png_set_IHDR(write.mPng, write.mInfo, write.mWidth, write.mHeight, write.mBits, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The channels are stored as the input layer gave them, which an 8-bit PNG without a colour
    // chunk means as sRGB; said outright, readers take 16-bit channels the same way, not as linear.
    png_set_sRGB(write.mPng, write.mInfo, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(write.mPng, write.mInfo);
    png_write_image(write.mPng, write.mRows);
    png_write_end(write.mPng, nullptr);
    return true;
}

// Rows as the file stores them: RGBA, 16-bit samples big-endian.
std::vector<uint8_t> PackRows(const Image& image, int bits)
{
    // One or two bytes per sample.
    const int bytes = bits / 8;
    const double scale = bits == 16 ? 65535.0 : 255.0;
    std::vector<uint8_t> rows;
    // Four channels per pixel, each of one or two bytes.
    rows.reserve(image.mPixels.size() * 4 * static_cast<std::size_t>(bytes));
    for (const Argb& pixel : image.mPixels) {
        // Pixels are held alpha first; the file wants red, green, blue, then alpha.
        for (const float channel : {pixel[1], pixel[2], pixel[3], pixel[0]}) {
            // Clamped to 0..1, scaled and rounded: 0.5 gives 128 at 8 bits and 32768 at 16 bits.
            const auto value = static_cast<unsigned>(std::lround(std::clamp(double(channel), 0.0, 1.0) * scale));
            if (bytes == 2) {
                // The high byte goes first: 32768 is stored as 0x80 then 0x00.
                rows.push_back(static_cast<uint8_t>(value >> 8));
            }
            rows.push_back(static_cast<uint8_t>(value & 0xFF));
        }
    }
    return rows;
}

// The path that path's links lead to.
std::filesystem::path FollowOutputLinks(const std::filesystem::path& path)
{
    try {
        return ko::FollowLinks(path);
    } catch (const std::filesystem::filesystem_error& error) {
        // A chain too long to follow gets its own message naming the limit; any other failure
        // names the link that could not be followed.
        if (error.code() == std::errc::too_many_symbolic_link_levels) {
            throw InputError(fmt::format("The output {} is a chain of more than {} links", path.string(),
                                         ko::kMaxFollowedLinks));
        }
        throw InputError(
            fmt::format("Cannot follow the link {}: {}", error.path1().string(), error.code().message()));
    }
}

// Refuses a folder path that leads to no folder, naming the first part of it that is something else.
void RequireFolder(const std::filesystem::path& folder)
{
    std::filesystem::path reached;
    // Walks the folder a part at a time: for "a/b/c" it checks "a", then "a/b", then "a/b/c".
    for (const std::filesystem::path& part : folder) {
        reached /= part;
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(reached, error);
        if (std::filesystem::is_directory(status)) {
            continue;
        }
        if (status.type() == std::filesystem::file_type::not_found) {
            throw InputError(fmt::format("The output folder {} does not exist", folder.string()));
        }
        std::string what;
        if (error == std::errc::too_many_symbolic_link_levels) {
            what = "a loop of links";
        } else if (error) {
            throw InputError(
                fmt::format("Cannot write into the output folder {}: {}", folder.string(), error.message()));
        } else {
            what = std::filesystem::is_regular_file(status) ? "a file" : std::string(ko::FileKind(status.type()));
            what += ", not a folder";
        }
        // When the part that fails is the folder itself it is named alone; otherwise the message
        // names the part reached, as in "out is a file, not a folder".
        throw InputError(reached == folder
                             ? fmt::format("The output folder {} is {}", folder.string(), what)
                             : fmt::format("The output folder {} cannot be reached: {} is {}", folder.string(),
                                           reached.string(), what));
    }
}

// An output that is there already is replaced only where the shell's ">" could write it: a picture
// made read-only to keep it is kept. The file itself is asked, with the effective ids, so that its ACL,
// an immutable file and a read-only mount count, and root writes as the shell lets it.
void RequireWritableOutput(const std::filesystem::path& path, const std::filesystem::path& target)
{
    // A missing output (ENOENT) passes, since it will be created.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        throw InputError(fmt::format("Cannot write the output {}: {}", path.string(), std::strerror(errno)));
    }
}

} // namespace

std::vector<uint8_t> EncodePng(const Image& image, int bitsPerChannel)
{
    std::vector<uint8_t> packed = PackRows(image, bitsPerChannel);
    // Bytes per packed row: a 100-pixel-wide 16-bit picture has rows of 800 bytes.
    const std::size_t rowSize = static_cast<std::size_t>(image.mWidth) * 4 * static_cast<std::size_t>(bitsPerChannel / 8);
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.mHeight));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = packed.data() + y * rowSize;
    }
    std::vector<uint8_t> output;
    PngWrite write{};
    write.mWidth = static_cast<png_uint_32>(image.mWidth);
    write.mHeight = static_cast<png_uint_32>(image.mHeight);
    write.mBits = bitsPerChannel;
    write.mRows = rows.data();
    write.mOutput = &output;
    write.mPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    write.mInfo = write.mPng ? png_create_info_struct(write.mPng) : nullptr;
    // WritePngGuarded runs only when both libpng structures were created.
    const bool written = write.mInfo && WritePngGuarded(write);
    png_destroy_write_struct(&write.mPng, &write.mInfo);
    if (!written) {
        throw HostError(fmt::format("Cannot encode the {}x{} picture as PNG", image.mWidth, image.mHeight));
    }
    return output;
}

void RefuseOtherKindsOfFile(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // A path that does not exist yet, or a regular file, may be written.
    if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) {
        return;
    }
    if (std::filesystem::is_directory(status)) {
        throw InputError(fmt::format("The output {} is a folder", path.string()));
    }
    // Devices, pipes and the like are refused, pointing the user at standard output instead.
    throw InputError(fmt::format("The output {} is {}, not a file glimmerhold writes; -o - writes to standard output",
                                 path.string(), ko::FileKind(status.type())));
}

std::filesystem::path ResolveOutputPath(const std::filesystem::path& path)
{
    RefuseOtherKindsOfFile(path);
    const std::filesystem::path target = FollowOutputLinks(path);
    // A bare name such as "out.png" has no parent, so the current folder is checked.
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    RequireFolder(folder);
    // Creating the temporary file beside the output takes both.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw InputError(fmt::format("Cannot write into the output folder {}: {}", folder.string(), std::strerror(errno)));
    }
    // Compared in bytes of the name as the system stores it.
    const std::size_t nameSize = target.filename().native().size();
    const std::size_t longest = ko::LongestFileName(folder);
    if (nameSize > longest) {
        throw InputError(fmt::format("The output name {} is {} bytes long, longer than the {} bytes a file name may "
                                     "have in {}",
                                     target.filename().string(), nameSize, longest, folder.string()));
    }
    // The user's path names the output in the message; the target is what is checked.
    RequireWritableOutput(path, target);
    // The returned target is the file the links lead to, so writing replaces that file and leaves
    // the links in place.
    return target;
}

void WriteFileReplacing(const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    try {
        ko::WriteFileReplacing(path, std::as_bytes(bytes));
    } catch (const ko::NotDurableError& error) {
        // The bytes reached the file, so this message says it was written but may not survive a
        // power loss.
        throw HostError(fmt::format("The picture is written to {} but not made durable, so a power loss may still "
                                    "undo it: {}",
                                    path.string(), error.what()));
    } catch (const std::system_error& error) {
        throw HostError(fmt::format("Cannot write {}: {}", path.string(), error.code().message()));
    }
}

} // namespace host::cli
