#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/VectorPath2D.h>

#include <cstdint>

namespace ko {

// A source of paths, whether a vector-path value or the host's mask paths.
class VectorPath2DQuery {
public:
    virtual ~VectorPath2DQuery() = default;

    virtual int32_t GetPathCount() const = 0;
    // A path that stays valid on its own; an index outside the paths raises std::out_of_range.
    virtual OwningPtr<VectorPath2D> GetPath(int32_t index) const = 0;
};

} // namespace ko
