#pragma once

#include <PluginBase/ImageInfo.h>
#include <PluginBase/InputClipRequest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ko {

class ParametersManagerBase;
class PluginState;
struct DrawInfo;

// One render captured to disk for debugging: "StateDump.kos" holds the draw record, the output
// image, the state blob and the input clip requests, and "StateInputs" every input image as a
// description, raw rows and a TGA picture. Both lie in a folder of the dump's own in the per-user
// folder. A disabled dump does nothing. A dump never fails the render: what cannot be written is
// logged and left out.
class StateDump {
public:
    // An enabled dump removes the input files an earlier dump left and makes the inputs folder.
    StateDump(bool enabled, const ParametersManagerBase& manager);

    bool IsEnabled() const { return mEnabled; }

    // The three files of one input image, when the request is not empty and the image has pixels.
    void DumpInput(const InputClipRequest& request, int32_t framePosition, const ImageInfo& image) noexcept;
    void DumpState(const DrawInfo& drawInfo, const PluginState& state, const ImageInfo& output,
                   const std::vector<InputClipRequest>& requests) noexcept;

    // "StateDump" in the per-user folder.
    static std::filesystem::path Directory();
    // "{name}_{frame}" with every character that could leave the folder or confuse a file system
    // replaced by "_", and no "..".
    static std::string InputBaseName(const std::string& name, int32_t framePosition);

private:
    bool mEnabled;
    const ParametersManagerBase* mManager;
    std::filesystem::path mFolder;
};

} // namespace ko
