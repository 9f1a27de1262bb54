#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The layer a layer parameter chooses, read and set through the project. Each needs a current host
// call in the compositor host.
namespace ko {

// True when the parameter at hostIndex has a layer; the effect's input (0) always has.
bool HasParameterLayer(int32_t hostIndex);

// The path of the imported file behind the parameter's layer; empty when it has no layer, or when
// the layer is no file footage, which reportErrors also tells the user.
std::filesystem::path GetLayerFootagePath(int32_t hostIndex, bool reportErrors);
// Every file of that footage in frame order (an image sequence has one per frame); empty as above.
std::vector<std::filesystem::path> GetLayerFootagePaths(int32_t hostIndex, bool reportErrors);

// Chooses the layer of path for the parameter: a layer of the effect's composition that shows the
// file, else a new layer of the project's item of it, imported into folderName first when the
// project has none; an empty path chooses no layer.
void SetLayerParameterFromFile(int32_t hostIndex, const std::filesystem::path& path, const std::string& folderName);
// Sets the parameter to no layer when it has one.
void ClearLayerParameter(int32_t hostIndex);

} // namespace ko
