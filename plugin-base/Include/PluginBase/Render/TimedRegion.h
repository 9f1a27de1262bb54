#pragma once

#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/Device.h>

#include <string>

namespace ko::render {

// Records one pass into the list, inside a debug-marker region of the name while the device times
// markers and without one otherwise: such regions serve the per-pass timings alone, so a normal
// recording holds only the markers its recorder always opens. A pass that throws leaves its region
// open, as its list is then not executed.
template <typename Record>
void RecordTimedRegion(Device& device, CommandList& list, const std::string& name, Record&& record)
{
    const bool timed = device.IsMarkerTimingEnabled();
    if (timed) {
        list.PushDebugMarker(name);
    }
    record();
    if (timed) {
        list.PopDebugMarker();
    }
}

} // namespace ko::render
