#pragma once

#include <PluginBase/OwningPtr.h>

#include <cstdint>

namespace ko {

struct ImageInfo;
struct InputClipRequest;

// Makes the pixels of input clips.
class ClipContentProvider {
public:
    virtual ~ClipContentProvider() = default;

    virtual OwningPtr<ImageInfo> MakeContent(const InputClipRequest& request, int32_t requestIndex,
                                             int32_t frameIndex) = 0;
};

} // namespace ko
