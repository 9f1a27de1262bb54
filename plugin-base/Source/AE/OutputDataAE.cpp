/*
 * Finds the world the plug-in writes its output into: the render output set for this call when
 * there is one, otherwise the world checked out through the smart-render callbacks. GetImageInfo
 * throws while no world is set.
 */
#include <PluginBase/AE/OutputDataAE.h>

#include <PluginBase/AE/ImageInfoUtilAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

namespace ko {

void OutputDataAE::Init()
{
    if (PF_LayerDef* output = GetRenderOutput()) {
        mWorld = output;
        return;
    }
    // A non-zero host error is thrown with the host's own code.
    if (const PF_Err err = ko::SmartRenderExtra()->cb->checkout_output(ko::InData()->effect_ref, &mWorld)) {
        KO_THROW(err, "Failed to call ko::SmartRenderExtra()->cb->checkout_output( ko::InData()->effect_ref, "
                      "&mWorld)");
    }
    if (!mWorld) {
        KO_FAIL("The host gave no output world");
    }
}

ImageInfo OutputDataAE::GetImageInfo() const
{
    if (!mWorld) {
        KO_FAIL("The output world was not taken");
    }
    return GetImageInfoByEffectWorldAE(*mWorld);
}

} // namespace ko
