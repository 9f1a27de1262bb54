#include <PluginBase/AE/ParameterLayerAE.h>

#include <PluginBase/Exception.h>

namespace ko {

bool HasParameterLayer(int32_t)
{
    KO_FAIL("Layer parameters are not available on this host yet");
}

std::filesystem::path GetLayerFootagePath(int32_t, bool)
{
    KO_FAIL("Layer parameters are not available on this host yet");
}

std::vector<std::filesystem::path> GetLayerFootagePaths(int32_t, bool)
{
    KO_FAIL("Layer parameters are not available on this host yet");
}

void SetLayerParameterFromFile(int32_t, const std::filesystem::path&, const std::string&)
{
    KO_FAIL("Layer parameters are not available on this host yet");
}

void ClearLayerParameter(int32_t)
{
    KO_FAIL("Layer parameters are not available on this host yet");
}

} // namespace ko
