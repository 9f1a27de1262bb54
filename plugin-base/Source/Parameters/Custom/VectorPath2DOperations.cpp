/*
 * Geometry for 2D vector paths made of cubic Bézier segments: evaluating points, hit testing,
 * splitting a segment and giving a vertex automatic handles. A segment runs from one vertex to the
 * next, and in a closed path the last segment wraps back to vertex 0. SegmentCubic turns such a
 * pair into four control points, where a non-Bezier vertex contributes its own position instead of
 * a handle. The hit test and the insertion both build on SegmentCubic and
 * GetVectorPathSegmentPoint, and all of them reach vertices through VertexIndex.
 */
#include <PluginBase/Parameters/Custom/VectorPath2DOperations.h>

#include <fmt/format.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace ko {
namespace {

// Chords per segment of the segment hit test.
constexpr int32_t kHitSteps = 32;
// Chords shorter than this (squared) have no direction to project on.
constexpr float kShortChord = 1e-6f;
// Tangents and directions shorter than this count as none.
constexpr float kShortTangent = 1e-4f;
// Each automatic handle reaches this part of the way to its neighbour.
constexpr float kHandleReach = 0.25f;

// A Bezier vertex's outgoing control point is its position plus its handle offset; any other type
// puts the control point on the vertex itself, so the segment leaves it with no handle.
glm::vec2 OutControl(const VectorPath2DVertex& vertex)
{
    return vertex.type == VectorPath2DVertex::Bezier ? vertex.pos + vertex.tanOut : vertex.pos;
}

glm::vec2 InControl(const VectorPath2DVertex& vertex)
{
    return vertex.type == VectorPath2DVertex::Bezier ? vertex.pos + vertex.tanIn : vertex.pos;
}

// Turns index plus offset into a vector index. In a closed path of 4 vertices, index 3 with offset
// 1 gives 4, which wraps to 0 so that the last segment ends at the first vertex. An open path gets
// no wrap, and anything outside 0 to count - 1 throws std::out_of_range.
std::size_t VertexIndex(const VectorPath2DPathData& path, int32_t index, int32_t offset)
{
    const auto count = static_cast<int32_t>(path.vertices.size());
    int32_t at = index + offset;
    if (!path.open && at == count) {
        at = 0;
    }
    if (at < 0 || at >= count) {
        throw std::out_of_range(fmt::format("Vertex {} of a path with {} vertices", at, count));
    }
    return static_cast<std::size_t>(at);
}

// P0 to P3 of a segment.
struct Cubic {
    glm::vec2 p0, p1, p2, p3;
};

// Segment i starts at vertex i and ends at the vertex after it, so the valid segments are 0 to
// GetVectorPathSegmentCount - 1.
Cubic SegmentCubic(const VectorPath2DPathData& path, int32_t segment)
{
    const VectorPath2DVertex& start = GetVectorPathVertex(path, segment, 0);
    const VectorPath2DVertex& end = GetVectorPathVertex(path, segment, 1);
    return {start.pos, OutControl(start), InControl(end), end.pos};
}

// Test a candidate point at distance d against the best so far.
struct Nearest {
    float best = std::numeric_limits<float>::max();

    // Returns true only when the candidate is within radius (inclusive) and strictly nearer than
    // every earlier one, so on a tie the earlier candidate keeps the hit.
    bool Take(float distance, float radius)
    {
        if (distance <= radius && distance < best) {
            best = distance;
            return true;
        }
        return false;
    }
};

} // namespace

const VectorPath2DVertex& GetVectorPathVertex(const VectorPath2DPathData& path, int32_t index, int32_t offset)
{
    return path.vertices[VertexIndex(path, index, offset)];
}

// An open path of n vertices has n - 1 segments; a closed one has n, the extra one joining the
// last vertex back to the first. With fewer than two vertices there is nothing to join.
int32_t GetVectorPathSegmentCount(const VectorPath2DPathData& path)
{
    const auto count = static_cast<int32_t>(path.vertices.size());
    if (count < 2) {
        return 0;
    }
    return path.open ? count - 1 : count;
}

// Bernstein form of the cubic: at t = 0.5 the weights of P0 to P3 are 1/8, 3/8, 3/8 and 1/8. t is
// not clamped to 0..1.
glm::vec2 GetVectorPathSegmentPoint(const VectorPath2DPathData& path, int32_t segment, float t)
{
    const Cubic c = SegmentCubic(path, segment);
    const float u = 1.0f - t;
    return u * u * u * c.p0 + 3.0f * u * u * t * c.p1 + 3.0f * u * t * t * c.p2 + t * t * t * c.p3;
}

// Approximates each segment by 32 chords, finds the point of each chord closest to q, and keeps
// the nearest overall. With no segments the distance stays at the float maximum.
VectorPathSegmentHit HitTestVectorPathSegments(const VectorPath2DPathData& path, const glm::vec2& q)
{
    VectorPathSegmentHit hit;
    hit.distance = std::numeric_limits<float>::max();
    const int32_t segments = GetVectorPathSegmentCount(path);
    for (int32_t segment = 0; segment < segments; ++segment) {
        glm::vec2 previous = GetVectorPathSegmentPoint(path, segment, 0.0f);
        for (int32_t j = 1; j <= kHitSteps; ++j) {
            const glm::vec2 current =
                GetVectorPathSegmentPoint(path, segment, static_cast<float>(j) / static_cast<float>(kHitSteps));
            const glm::vec2 chord = current - previous;
            const float length2 = glm::dot(chord, chord);
            // f is the projection of q onto the chord, clamped to the chord's ends; a near-zero
            // chord has no direction, so it is measured from its start.
            const float f = length2 > kShortChord ? std::clamp(glm::dot(q - previous, chord) / length2, 0.0f, 1.0f)
                                                  : 0.0f;
            const float distance = glm::distance(q, previous + f * chord);
            if (distance < hit.distance) {
                hit.distance = distance;
                hit.segment = segment;
                // Maps the chord position back to a curve parameter: chord j = 5 with f = 0.5
                // gives t = 4.5 / 32 = 0.140625. The point is then evaluated on the curve, so it
                // can differ slightly from the chord point that the distance was measured to.
                hit.t = (static_cast<float>(j - 1) + f) / static_cast<float>(kHitSteps);
                hit.point = GetVectorPathSegmentPoint(path, segment, hit.t);
            }
            previous = current;
        }
    }
    return hit;
}

// Vertices of every path compete by distance within radius. Handles compete only for the selected
// vertex of the selected path, and only when that vertex is Bezier. Handles are tested after their
// vertex, so a handle exactly as near as its vertex loses to it. With nothing in range the default
// hit is returned.
VectorPathVertexHit HitTestVectorPathVertices(const VectorPath2DData& value, const glm::vec2& q, float radius,
                                              int32_t selectedPath, int32_t selectedVertex)
{
    VectorPathVertexHit hit;
    Nearest nearest;
    for (int32_t p = 0; p < static_cast<int32_t>(value.paths.size()); ++p) {
        const auto& vertices = value.paths[static_cast<std::size_t>(p)].vertices;
        for (int32_t v = 0; v < static_cast<int32_t>(vertices.size()); ++v) {
            const VectorPath2DVertex& vertex = vertices[static_cast<std::size_t>(v)];
            if (nearest.Take(glm::distance(q, vertex.pos), radius)) {
                hit = {p, v, VectorPath2DDragKind::Vertex};
            }
            if (p != selectedPath || v != selectedVertex || vertex.type != VectorPath2DVertex::Bezier) {
                continue;
            }
            if (nearest.Take(glm::distance(q, vertex.pos + vertex.tanIn), radius)) {
                hit = {p, v, VectorPath2DDragKind::InHandle};
            }
            if (nearest.Take(glm::distance(q, vertex.pos + vertex.tanOut), radius)) {
                hit = {p, v, VectorPath2DDragKind::OutHandle};
            }
        }
    }
    return hit;
}

// With fewer than two vertices or segment -1, q is appended as a Corner vertex with zero handles
// and t is ignored. Otherwise the split point on the curve is used and q is not.
int32_t InsertVectorPathVertex(VectorPath2DPathData& path, const glm::vec2& q, int32_t segment, float t)
{
    if (path.vertices.size() < 2 || segment == -1) {
        path.vertices.push_back({q, glm::vec2(0.0f), glm::vec2(0.0f), VectorPath2DVertex::Corner});
        return static_cast<int32_t>(path.vertices.size()) - 1;
    }
    // De Casteljau's split keeps both halves on the old curve.
    const Cubic c = SegmentCubic(path, segment);
    const glm::vec2 q0 = glm::mix(c.p0, c.p1, t);
    const glm::vec2 q1 = glm::mix(c.p1, c.p2, t);
    const glm::vec2 q2 = glm::mix(c.p2, c.p3, t);
    const glm::vec2 r0 = glm::mix(q0, q1, t);
    const glm::vec2 r1 = glm::mix(q1, q2, t);
    const glm::vec2 s = glm::mix(r0, r1, t);
    // The start keeps its position, and its outgoing handle becomes the first leg of the left
    // half. The end's incoming handle becomes the last leg of the right half; at t = 0.5 each
    // handle shrinks to half its old leg.
    path.vertices[VertexIndex(path, segment, 0)].tanOut = q0 - c.p0;
    path.vertices[VertexIndex(path, segment, 1)].tanIn = q2 - c.p3;
    // The new vertex goes right after the segment's start. For the closing segment of a closed
    // path this is the end of the vector, which still comes before the wrap to vertex 0.
    const int32_t index = segment + 1;
    path.vertices.insert(path.vertices.begin() + index, {s, r0 - s, r1 - s, VectorPath2DVertex::Bezier});
    return index;
}

// Gives a vertex automatic handles only when both of its handles are near zero, so handles that
// are already set are kept. Both handles lie along the line from the previous neighbour to the
// next, and each reaches a quarter of the way to its own neighbour.
void AutoSmoothVectorPathTangents(VectorPath2DPathData& path, int32_t index)
{
    VectorPath2DVertex& vertex = path.vertices.at(static_cast<std::size_t>(index));
    const auto count = static_cast<int32_t>(path.vertices.size());
    if (glm::length(vertex.tanIn) > kShortTangent || glm::length(vertex.tanOut) > kShortTangent || count < 2) {
        return;
    }
    // At an end of an open path the missing neighbour is replaced by the vertex's own position,
    // and that side's handle length falls back to a quarter of the whole neighbour span.
    const bool hasPrevious = !path.open || index > 0;
    const bool hasNext = !path.open || index < count - 1;
    const glm::vec2 previous = hasPrevious ? path.vertices[static_cast<std::size_t>((index + count - 1) % count)].pos
                                           : vertex.pos;
    const glm::vec2 next = hasNext ? path.vertices[static_cast<std::size_t>((index + 1) % count)].pos : vertex.pos;
    const glm::vec2 u = next - previous;
    const float length = glm::length(u);
    // Neighbours at the same spot give no direction, so the handles stay zero.
    if (length <= kShortTangent) {
        return;
    }
    const glm::vec2 d = u / length;
    // Example: previous (0,0), vertex (2,2) and next (4,0) give d = (1,0). Each neighbour is about
    // 2.83 away, so tanIn is about (-0.71,0) and tanOut about (0.71,0). The vertex's type is not
    // changed.
    vertex.tanIn = -d * kHandleReach * (hasPrevious ? glm::distance(vertex.pos, previous) : length);
    vertex.tanOut = d * kHandleReach * (hasNext ? glm::distance(next, vertex.pos) : length);
}

} // namespace ko
