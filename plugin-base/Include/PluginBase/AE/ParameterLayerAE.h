#pragma once

#include <PluginBase/AE/AEGP/Item.h>
#include <PluginBase/AE/AEGP/Layer.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The layer a layer parameter chooses, read and set through the project. Each needs a current host
// call in the compositor host.
namespace ko {

// The layer the parameter at hostIndex chooses: the effect's own layer for its input (0), none when
// the parameter has no layer.
std::optional<AEGP::Layer> GetParameterLayer(AEGP::Suites& suites, int32_t hostIndex);

// True when the parameter at hostIndex has a layer; the effect's input (0) always has.
bool HasParameterLayer(int32_t hostIndex);

// The path of the imported file behind the parameter's layer; empty when it has no layer, or when
// the layer is no file footage, which reportErrors also tells the user.
std::filesystem::path GetLayerFootagePath(int32_t hostIndex, bool reportErrors);
// Every file of that footage in frame order (an image sequence has one per frame); empty as above.
std::vector<std::filesystem::path> GetLayerFootagePaths(int32_t hostIndex, bool reportErrors);

// Chooses the layer of path for the parameter: a layer of the effect's composition that shows the
// file, else a new layer of the project's item of it, imported into folderName first when the
// project has none; an empty path chooses no layer. A file the composition cannot take leaves the
// parameter's layer as it is.
void SetLayerParameterFromFile(int32_t hostIndex, const std::filesystem::path& path, const std::string& folderName);
// Sets the parameter to no layer when it has one.
void ClearLayerParameter(int32_t hostIndex);

// The folder named name (UTF-8) in the project's root folder, made there when it has none; an empty
// name is the root folder itself.
AEGP::Item FindOrCreateProjectFolder(AEGP::Suites& suites, const std::string& name);

} // namespace ko
