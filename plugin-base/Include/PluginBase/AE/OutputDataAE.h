#pragma once

#include <PluginBase/ImageInfo.h>

#include <Host/EffectRecords.h>

namespace ko {

// The output world of a render command, borrowed from the host and never checked in.
class OutputDataAE {
public:
    // Takes the RENDER output world of the current call, or else checks the smart-render output out;
    // throws ko::Exception with the host's code when the host cannot give it.
    void Init();

    PF_EffectWorld* GetWorld() const { return mWorld; }
    // The output world as an image description.
    ImageInfo GetImageInfo() const;

private:
    PF_EffectWorld* mWorld = nullptr;
};

} // namespace ko
