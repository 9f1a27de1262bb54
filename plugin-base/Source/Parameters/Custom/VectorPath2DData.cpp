/*
 * Holds a list of 2D paths as a custom parameter value; each path is open or closed, and each
 * vertex has a position, in and out tangents, and a corner or Bezier type. ToJSON writes an object
 * with a paths array. FromJSON reads it back, fills in missing members, and infers a missing
 * vertex type from the tangents. Interpolate mixes vertex by vertex when both values have the same
 * path layout, and otherwise switches at t 0.5. GetPath returns a path object over its own copy,
 * whose segments are cubic Beziers between consecutive vertices.
 */
#include <PluginBase/Parameters/Custom/VectorPath2DData.h>

#include "Parameters/Custom/CustomJSON.h"

#include <PluginBase/Parameters/HostValueConversions.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/VectorJSON.h>

#include <fmt/format.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ko {
namespace {

using nlohmann::json;

// Tangents longer than this make a vertex read without a type a Bezier vertex.
constexpr float kTangentLength = 1e-5f;
// Distance within which positions and tangents compare equal.
constexpr float kDistance = 1e-5f;

// One path over its own copy, so that it outlives changes of the value it came from.
class VectorPath2DDataPath : public VectorPath2D {
public:
    explicit VectorPath2DDataPath(VectorPath2DPathData path)
        : mPath(std::move(path))
    {
    }

    bool IsOpen() const override { return mPath.open; }

    // With n vertices, an open path has n - 1 segments and a closed one has n, the last joining
    // back to the first; fewer than two vertices give none. For example, 3 vertices on a closed
    // path give 3 segments.
    int32_t GetSegmentCount() const override
    {
        const auto count = static_cast<int32_t>(mPath.vertices.size());
        if (count <= 1) {
            return 0;
        }
        return mPath.open ? count - 1 : count;
    }

    VectorPath2DVertex GetVertex(int32_t index) const override
    {
        const auto count = static_cast<int32_t>(mPath.vertices.size());
        if (count == 0) {
            // An empty path returns a default vertex instead of throwing.
            return {};
        }
        // On a closed path, index count returns the first vertex, so the closing segment can read
        // its end as segment + 1.
        if (!mPath.open && index == count) {
            return mPath.vertices.front();
        }
        if (index < 0 || index >= count) {
            throw std::out_of_range(fmt::format("Vertex {} of a path with {} vertices", index, count));
        }
        return mPath.vertices[static_cast<std::size_t>(index)];
    }

    std::vector<glm::vec2> SampleSegment(int32_t segment, int32_t count) const override
    {
        // A count of zero or less, or a path with no segments, gives no points.
        if (count <= 0 || GetSegmentCount() == 0) {
            return {};
        }
        const VectorPath2DVertex a = GetVertex(segment);
        const VectorPath2DVertex b = GetVertex(segment + 1);
        const glm::vec2 p0 = a.pos;
        // A corner puts its control point on its own position, so a segment between two corners
        // comes out straight.
        const glm::vec2 p1 = a.type == VectorPath2DVertex::Bezier ? a.pos + a.tanOut : a.pos;
        const glm::vec2 p2 = b.type == VectorPath2DVertex::Bezier ? b.pos + b.tanIn : b.pos;
        const glm::vec2 p3 = b.pos;
        if (count == 1) {
            // A single point is the curve's middle at u = 0.5, where the cubic weights are 1/8,
            // 3/8, 3/8 and 1/8.
            return {0.125f * p0 + 0.375f * p1 + 0.375f * p2 + 0.125f * p3};
        }
        std::vector<glm::vec2> points(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            // Both ends are included: a count of 3 gives u = 0, 0.5 and 1.
            const float u = static_cast<float>(i) / static_cast<float>(count - 1);
            const float v = 1.0f - u;
            points[static_cast<std::size_t>(i)] =
                v * v * v * p0 + 3.0f * v * v * u * p1 + 3.0f * v * u * u * p2 + u * u * u * p3;
        }
        return points;
    }

private:
    VectorPath2DPathData mPath;
};

bool SameShape(const std::vector<VectorPath2DPathData>& a, const std::vector<VectorPath2DPathData>& b)
{
    // The four-iterator std::equal also requires the same number of paths. Positions and types are
    // not compared.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& left, const auto& right) {
        return left.open == right.open && left.vertices.size() == right.vertices.size();
    });
}

bool Near(const glm::vec2& a, const glm::vec2& b)
{
    // This is Euclidean distance, so (0, 1e-5) and (0, 0) count as equal.
    return glm::length(a - b) <= kDistance;
}

bool SameVertex(const VectorPath2DVertex& a, const VectorPath2DVertex& b)
{
    return a.type == b.type && Near(a.pos, b.pos) && Near(a.tanIn, b.tanIn) && Near(a.tanOut, b.tanOut);
}

// The value is returned to allow chaining. When matches is false, it goes to ThrowJSONTypeError
// with the expected kind.
const json& RequireKind(const json& value, bool matches, const char* kind)
{
    if (!matches) {
        ThrowJSONTypeError(value, kind);
    }
    return value;
}

glm::vec2 ReadVector(const json& vertex, const char* key)
{
    const json* value = FindJSONMember(vertex, key);
    // A missing member reads as the zero vector.
    return value == nullptr ? glm::vec2(0.0f) : ReadJSONVec2(*value);
}

VectorPath2DVertex ReadVertex(const json& object)
{
    RequireKind(object, object.is_object(), "object");
    VectorPath2DVertex vertex;
    vertex.pos = ReadVector(object, "pos");
    vertex.tanIn = ReadVector(object, "tanIn");
    vertex.tanOut = ReadVector(object, "tanOut");
    if (const json* type = FindJSONMember(object, "type")) {
        // Any string other than "bezier" gives a corner; a type that is not a string is rejected.
        const bool bezier = RequireKind(*type, type->is_string(), "string").get_ref<const std::string&>() == "bezier";
        vertex.type = bezier ? VectorPath2DVertex::Bezier : VectorPath2DVertex::Corner;
    } else {
        // Without a type, a tangent longer than kTangentLength makes the vertex Bezier; for
        // example, tanOut (0, 0.001) has length 1e-3 and so qualifies.
        const bool curved = glm::length(vertex.tanIn) > kTangentLength || glm::length(vertex.tanOut) > kTangentLength;
        vertex.type = curved ? VectorPath2DVertex::Bezier : VectorPath2DVertex::Corner;
    }
    return vertex;
}

VectorPath2DPathData ReadPath(const json& object)
{
    RequireKind(object, object.is_object(), "object");
    VectorPath2DPathData path;
    // A missing open flag keeps VectorPath2DPathData's default. nlohmann's get<bool> throws for a
    // value that is not a boolean.
    if (const json* open = FindJSONMember(object, "open")) {
        path.open = open->get<bool>();
    }
    if (const json* vertices = FindJSONMember(object, "vertices")) {
        for (const json& vertex : RequireKind(*vertices, vertices->is_array(), "array")) {
            path.vertices.push_back(ReadVertex(vertex));
        }
    }
    return path;
}

json VertexToJSON(const VectorPath2DVertex& vertex)
{
    // The type is always written, so reading it back never needs the tangent-based guess.
    return {{"pos", vertex.pos},
            {"tanIn", vertex.tanIn},
            {"tanOut", vertex.tanOut},
            {"type", vertex.type == VectorPath2DVertex::Bezier ? "bezier" : "corner"}};
}

} // namespace

std::string VectorPath2DData::GetTypeName() const
{
    return "VectorPath2D";
}

OwningPtr<CustomBase> VectorPath2DData::Clone() const
{
    return MakeOwningAs<CustomBase, VectorPath2DData>(*this);
}

OwningPtr<CustomBase> VectorPath2DData::Interpolate(const CustomBase& other, double t) const
{
    // This is a reference dynamic_cast, so a custom value of another type throws std::bad_cast.
    const auto& to = dynamic_cast<const VectorPath2DData&>(other);
    // When the two values differ in path count, open flag or vertex count, they cannot be mixed
    // vertex by vertex, so the nearer end is returned whole.
    if (!SameShape(paths, to.paths)) {
        return t < 0.5 ? Clone() : to.Clone();
    }
    // The mix weight is clamped to [0, 1], while the type still switches on the raw t at 0.5. With
    // c at 0.25, a position going from (0, 0) to (4, 8) lands at (1, 2).
    const float c = std::clamp(ToHostFloat(t), 0.0f, 1.0f);
    auto result = MakeOwningAs<CustomBase, VectorPath2DData>();
    auto& mixed = static_cast<VectorPath2DData&>(*result).paths;
    // Copying this value's paths first keeps its open flags and vector sizes, which SameShape has
    // shown to match the other value's.
    mixed = paths;
    for (std::size_t p = 0; p < mixed.size(); ++p) {
        auto& vertices = mixed[p].vertices;
        for (std::size_t v = 0; v < vertices.size(); ++v) {
            const VectorPath2DVertex& a = paths[p].vertices[v];
            const VectorPath2DVertex& b = to.paths[p].vertices[v];
            vertices[v] = {(1.0f - c) * a.pos + c * b.pos, (1.0f - c) * a.tanIn + c * b.tanIn,
                           (1.0f - c) * a.tanOut + c * b.tanOut, t < 0.5 ? a.type : b.type};
        }
    }
    return result;
}

bool VectorPath2DData::Equals(const CustomBase& other) const
{
    const auto& value = dynamic_cast<const VectorPath2DData&>(other);
    // Path counts, open flags and vertex counts must match exactly, and the vertices must match
    // one by one within kDistance.
    return std::equal(paths.begin(), paths.end(), value.paths.begin(), value.paths.end(),
                      [](const VectorPath2DPathData& a, const VectorPath2DPathData& b) {
                          return a.open == b.open && std::equal(a.vertices.begin(), a.vertices.end(),
                                                                b.vertices.begin(), b.vertices.end(), SameVertex);
                      });
}

std::string VectorPath2DData::ToJSON() const
{
    json list = json::array();
    for (const VectorPath2DPathData& path : paths) {
        json vertices = json::array();
        for (const VectorPath2DVertex& vertex : path.vertices) {
            vertices.push_back(VertexToJSON(vertex));
        }
        list.push_back({{"open", path.open}, {"vertices", std::move(vertices)}});
    }
    // The result has the form {"paths": [{"open": ..., "vertices": [...]}]}, and every vertex
    // carries pos, tanIn, tanOut and type.
    return DumpCustomJSON({{"paths", std::move(list)}});
}

void VectorPath2DData::FromJSON(std::string_view text)
{
    // The paths are cleared first, so empty text means no paths. A read that throws partway leaves
    // the paths read before the error.
    paths.clear();
    if (text.empty()) {
        return;
    }
    const json root = ParseCustomJSON(text);
    RequireKind(root, root.is_object(), "object");
    if (const json* list = FindJSONMember(root, "paths")) {
        for (const json& path : RequireKind(*list, list->is_array(), "array")) {
            paths.push_back(ReadPath(path));
        }
    }
}

void VectorPath2DData::InterpolateInPlace(double t, const CustomBase& left, const CustomBase& right)
{
    // left and right need not be this object; only the paths of the result are moved in.
    const OwningPtr<CustomBase> result = left.Interpolate(right, t);
    paths = std::move(dynamic_cast<VectorPath2DData&>(*result).paths);
}

void VectorPath2DData::FromJSONBytes(int32_t count, const char* data)
{
    // A null pointer or a count of zero or less reads as empty text, which FromJSON turns into no
    // paths.
    const bool empty = data == nullptr || count <= 0;
    FromJSON(empty ? std::string_view() : std::string_view(data, static_cast<std::size_t>(count)));
}

int32_t VectorPath2DData::ToJSONBytes(void* buffer) const
{
    const std::string text = ToJSON();
    // The byte count is returned whether or not a buffer is given, so a caller can pass null first
    // to learn the size. No terminating NUL is written.
    if (buffer != nullptr && !text.empty()) {
        std::memcpy(buffer, text.data(), text.size());
    }
    return static_cast<int32_t>(text.size());
}

int32_t VectorPath2DData::GetPathCount() const
{
    return static_cast<int32_t>(paths.size());
}

OwningPtr<VectorPath2D> VectorPath2DData::GetPath(int32_t index) const
{
    if (index < 0 || index >= GetPathCount()) {
        throw std::out_of_range(fmt::format("Path {} of a value with {} paths", index, paths.size()));
    }
    // The returned path owns a copy, so later changes to paths do not reach it.
    return MakeOwningAs<VectorPath2D, VectorPath2DDataPath>(paths[static_cast<std::size_t>(index)]);
}

OwningPtr<VectorPath2DData> GetVectorPath2DData(const ParameterCurrentValueGetter& getter, int32_t index)
{
    // Every call parses the getter's current JSON into a new value. Changes to that value stay on
    // it until written back with SetCustomValue.
    auto value = MakeOwning<VectorPath2DData>();
    value->FromJSON(getter.GetCustom(index));
    return value;
}

} // namespace ko
