#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

namespace ko {

// A vertex of a 2D path. Both tangents are offsets from pos: the incoming handle lies at
// pos + tanIn, the outgoing one at pos + tanOut; a corner vertex ignores them.
struct VectorPath2DVertex {
    enum Type : int32_t { Corner = 0, Bezier = 1 };

    glm::vec2 pos{0.0f};
    glm::vec2 tanIn{0.0f};
    glm::vec2 tanOut{0.0f};
    int32_t type = Corner;
};

// One path of cubic Bezier segments between consecutive vertices; a closed path has one more
// segment, from its last vertex back to the first.
class VectorPath2D {
public:
    virtual ~VectorPath2D() = default;

    virtual bool IsOpen() const = 0;
    // 0 for fewer than two vertices, else one per vertex pair, and the closing one.
    virtual int32_t GetSegmentCount() const = 0;
    // A path without vertices answers a zero corner vertex; on a closed path the vertex count stands
    // for vertex 0. Other indices outside the vertices raise std::out_of_range.
    virtual VectorPath2DVertex GetVertex(int32_t index) const = 0;
    // count points of the segment from vertex segment to vertex segment + 1, evenly spaced in the
    // curve parameter; count 1 gives the point at the middle parameter. Nothing for count <= 0 or a
    // path without segments.
    virtual std::vector<glm::vec2> SampleSegment(int32_t segment, int32_t count) const = 0;
};

} // namespace ko
