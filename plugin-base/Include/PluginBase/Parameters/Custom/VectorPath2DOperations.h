#pragma once

#include <PluginBase/Parameters/Custom/VectorPath2DData.h>

#include <glm/vec2.hpp>

#include <cstdint>

// The edits of the vector path control on one path of a value, in layer units.
namespace ko {

// The vertex offset places after index; on a closed path the vertex count stands for vertex 0.
// Other indices outside the vertices raise std::out_of_range.
const VectorPath2DVertex& GetVectorPathVertex(const VectorPath2DPathData& path, int32_t index, int32_t offset);
// 0 below two vertices, else one per vertex pair, and the closing one of a closed path.
int32_t GetVectorPathSegmentCount(const VectorPath2DPathData& path);
// The cubic Bezier of segment at t; tangents count only on Bezier vertices.
glm::vec2 GetVectorPathSegmentPoint(const VectorPath2DPathData& path, int32_t segment, float t);

// The nearest point of the path's curves to q, found on 32 chords per segment; segment -1 when the
// path has none.
struct VectorPathSegmentHit {
    int32_t segment = -1;
    float t = 0.0f;
    float distance = 0.0f;
    glm::vec2 point{0.0f};
};
VectorPathSegmentHit HitTestVectorPathSegments(const VectorPath2DPathData& path, const glm::vec2& q);

// Where a vertex hit test lands.
enum class VectorPath2DDragKind : int32_t {
    None = 0,
    Vertex = 1,
    InHandle = 2,
    OutHandle = 3,
    // A vertex just added: dragging pulls out symmetric handles around it.
    NewVertexHandles = 4,
};

// The nearest vertex within radius of q over all paths, the handles of the selected Bezier vertex
// included; on equal distance the earlier one, the vertex before its handles. Path -1 without a hit.
struct VectorPathVertexHit {
    int32_t path = -1;
    int32_t vertex = -1;
    VectorPath2DDragKind kind = VectorPath2DDragKind::None;
};
VectorPathVertexHit HitTestVectorPathVertices(const VectorPath2DData& value, const glm::vec2& q, float radius,
                                              int32_t selectedPath, int32_t selectedVertex);

// Splits segment at t with a Bezier vertex that keeps the curve as it was, or, with segment -1 or
// fewer than two vertices, appends a corner vertex at q. Returns the new vertex's index.
int32_t InsertVectorPathVertex(VectorPath2DPathData& path, const glm::vec2& q, int32_t segment, float t);

// Gives a vertex without tangents handles along the line through its neighbours, a quarter of the
// distance to each long.
void AutoSmoothVectorPathTangents(VectorPath2DPathData& path, int32_t vertex);

} // namespace ko
