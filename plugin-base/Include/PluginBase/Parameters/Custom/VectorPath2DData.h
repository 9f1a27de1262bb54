#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/CustomBase.h>
#include <PluginBase/Parameters/Custom/VectorPath2D.h>
#include <PluginBase/Parameters/Custom/VectorPath2DQuery.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ko {

class ParameterCurrentValueGetter;

struct VectorPath2DPathData {
    bool open = true;
    std::vector<VectorPath2DVertex> vertices;
};

// The value of a vector-path parameter: a list of 2D paths, readable through the path query.
class VectorPath2DData : public CustomBase, public VectorPath2DQuery {
public:
    std::string GetTypeName() const override;
    OwningPtr<CustomBase> Clone() const override;
    // Paths of the same shape (count, open flags, vertex counts) mix vertex by vertex at t clamped to
    // [0, 1], with the vertex types of this value below t = 0.5 and of the other from there. Paths of
    // different shapes do not mix: the result is a copy of this value below t = 0.5, else of the other.
    OwningPtr<CustomBase> Interpolate(const CustomBase& other, double t) const override;
    // Same shape and vertex types, positions and tangents within a distance of 1e-5.
    bool Equals(const CustomBase& other) const override;
    // {"paths": [{"open": boolean, "vertices": [{"pos": [x, y], "tanIn": [x, y], "tanOut": [x, y],
    // "type": "bezier" or "corner"}, ...]}, ...]}
    std::string ToJSON() const override;
    // Removes all paths, then appends each path of the text once it was read whole; a failure keeps
    // the paths read before it. The empty text leaves no paths. Missing members read as: "paths" none,
    // "open" true, "vertices" none, vectors (0, 0), "type" bezier when a tangent is longer than 1e-5.
    void FromJSON(std::string_view text) override;

    // The paths of left's Interpolate with right.
    void InterpolateInPlace(double t, const CustomBase& left, const CustomBase& right);

    // FromJSON of count bytes at data; no data or a count of 0 or less reads as the empty text.
    void FromJSONBytes(int32_t count, const char* data);
    // Copies the ToJSON text without a terminator into buffer when buffer is not null; returns its
    // length either way.
    int32_t ToJSONBytes(void* buffer) const;

    int32_t GetPathCount() const override;
    OwningPtr<VectorPath2D> GetPath(int32_t index) const override;

    std::vector<VectorPath2DPathData> paths;
};

// A value without paths, then FromJSON of the custom JSON text of the parameter at index.
OwningPtr<VectorPath2DData> GetVectorPath2DData(const ParameterCurrentValueGetter& getter, int32_t index);

} // namespace ko
