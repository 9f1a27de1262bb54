#pragma once

#include <PluginBase/Render/DescriptorHeapSizes.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ko {

// What a plug-in asks of the render it draws with. Only the heap sizes are read: the shader table
// and folders serve compiling shaders from source, which a plug-in with embedded shaders never does.
struct RenderSettings {
    render::DescriptorHeapSizes mDescriptorHeapSizes;
    std::string mShaderTableFile;
    std::vector<std::filesystem::path> mShaderSourceFolders;
    std::vector<std::filesystem::path> mShaderIncludeFolders;
};

} // namespace ko
