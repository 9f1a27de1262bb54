/*
 * Tests VectorPath2DData, a value that holds paths of vertices, each vertex being a position, two
 * tangents and a type. The helpers build values from path data, and OnlyPath returns a copy of a
 * one-path value's first path. Each test checks one area of behaviour: segment counts, vertex
 * index wrapping, cubic sampling, path copies, JSON writing and reading (with recovery after
 * malformed input), the byte-buffer form, interpolation and distance-based equality. The final
 * test ties ToJSON, FromJSON, Equals and Clone together through a round trip.
 */
#include "Parameters/Custom/CustomValueTestSupport.h"

#include <PluginBase/Parameters/Custom/VectorPath2DData.h>
#include <PluginBase/Ramp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace ko::test {
namespace {

using Vertex = VectorPath2DVertex;
using ::testing::ElementsAre;

// Both tangents are zero, so a segment between two corners samples as a straight line; the
// midpoint of (0,0)→(4,0) is (2,0).
Vertex Corner(float x, float y)
{
    return {{x, y}, {0.0f, 0.0f}, {0.0f, 0.0f}, Vertex::Corner};
}

// Tangents are offsets from pos. A tanOut of (0,4) at (0,0) puts the handle at (0,4), and a tanIn
// of (0,4) at (4,0) puts it at (4,4).
Vertex Bezier(glm::vec2 pos, glm::vec2 tanIn, glm::vec2 tanOut)
{
    return {pos, tanIn, tanOut, Vertex::Bezier};
}

VectorPath2DData MakeValue(std::vector<VectorPath2DPathData> paths)
{
    VectorPath2DData value;
    value.paths = std::move(paths);
    return value;
}

// GetPath hands back its own copy, so the returned path stays usable after the temporary value is
// destroyed.
OwningPtr<VectorPath2D> OnlyPath(bool open, std::vector<Vertex> vertices)
{
    return MakeValue({{open, std::move(vertices)}}).GetPath(0);
}

// Sampled points come from float cubic arithmetic, so each coordinate is compared within 1e-6
// rather than exactly.
MATCHER_P2(Point, x, y, "")
{
    return std::abs(arg.x - x) <= 1e-6f && std::abs(arg.y - y) <= 1e-6f;
}

TEST(VectorPath2DDataTest, SegmentsFollowTheVertexCountAndTheOpenFlag)
{
    // An open path with n vertices has n-1 segments and a closed one has n, but any path with
    // fewer than two vertices has none. For example, 5 vertices give 4 open or 5 closed.
    const struct {
        bool open;
        int vertices;
        int32_t segments;
    } cases[] = {{true, 0, 0}, {false, 0, 0}, {true, 1, 0}, {false, 1, 0}, {true, 2, 1}, {false, 2, 2}, {true, 5, 4}, {false, 5, 5}};
    for (const auto& c : cases) {
        const auto path = OnlyPath(c.open, std::vector<Vertex>(static_cast<std::size_t>(c.vertices), Corner(1, 2)));
        EXPECT_EQ(path->GetSegmentCount(), c.segments) << c.vertices << (c.open ? " open" : " closed");
        EXPECT_EQ(path->IsOpen(), c.open);
    }
    // Sampling segment 0 of a path that has no segments returns nothing rather than throwing.
    EXPECT_TRUE(OnlyPath(true, {Corner(1, 2)})->SampleSegment(0, 4).empty());
}

TEST(VectorPath2DDataTest, VertexIndicesWrapOnlyAtTheCountOfAClosedPath)
{
    const std::vector<Vertex> vertices = {Corner(0, 0), Corner(1, 0), Corner(1, 1)};
    const auto closed = OnlyPath(false, vertices);
    const auto open = OnlyPath(true, vertices);
    EXPECT_EQ(closed->GetVertex(2).pos, glm::vec2(1, 1));
    // On a closed path, index count wraps to vertex 0 so the closing segment can read its end.
    // Index count+1, negative indices and count on an open path all throw.
    EXPECT_EQ(closed->GetVertex(3).pos, glm::vec2(0, 0));
    EXPECT_THROW(closed->GetVertex(4), std::out_of_range);
    EXPECT_THROW(closed->GetVertex(-1), std::out_of_range);
    EXPECT_THROW(open->GetVertex(3), std::out_of_range);

    // An empty path returns a zeroed corner for any index instead of throwing.
    const Vertex none = OnlyPath(false, {})->GetVertex(7);
    EXPECT_EQ(none.pos, glm::vec2(0.0f));
    EXPECT_EQ(none.tanIn, glm::vec2(0.0f));
    EXPECT_EQ(none.tanOut, glm::vec2(0.0f));
    EXPECT_EQ(none.type, Vertex::Corner);
}

TEST(VectorPath2DDataTest, SampleSegmentEvaluatesTheCubic)
{
    const auto corners = OnlyPath(true, {Corner(0, 0), Corner(4, 0)});
    // n samples sit at t = i/(n-1), so 3 samples give t 0, 0.5 and 1, and a single sample is taken
    // at t = 0.5. A count of zero or less yields nothing.
    EXPECT_THAT(corners->SampleSegment(0, 3), ElementsAre(Point(0, 0), Point(2, 0), Point(4, 0)));
    EXPECT_THAT(corners->SampleSegment(0, 1), ElementsAre(Point(2, 0)));
    EXPECT_TRUE(corners->SampleSegment(0, 0).empty());
    EXPECT_TRUE(corners->SampleSegment(0, -2).empty());

    // Handles at (0, 4) and (4, 4): the curve's middle lies at (2, 3).
    const auto arch = OnlyPath(true, {Bezier({0, 0}, {-1, -1}, {0, 4}), Bezier({4, 0}, {0, 4}, {5, 5})});
    // The midpoint is (P0+3P1+3P2+P3)/8 = ((0+0+12+4)/8, (0+12+12+0)/8) = (2,3). At t=0.25 the
    // weights are .421875, .421875, .140625 and .015625, giving x = .140625·4+.015625·4 = .625 and
    // y = (.421875+.140625)·4 = 2.25.
    EXPECT_THAT(arch->SampleSegment(0, 1), ElementsAre(Point(2, 3)));
    EXPECT_THAT(arch->SampleSegment(0, 5), ElementsAre(Point(0, 0), Point(0.625f, 2.25f), Point(2, 3),
                                                       Point(3.375f, 2.25f), Point(4, 0)));

    // A Bezier vertex with zero tangents samples as a corner.
    const auto flat = OnlyPath(true, {Bezier({0, 0}, {0, 0}, {0, 0}), Bezier({4, 0}, {0, 0}, {0, 0})});
    EXPECT_EQ(flat->SampleSegment(0, 7), corners->SampleSegment(0, 7));

    // The closing segment runs from the last vertex back to the first.
    const auto closed = OnlyPath(false, {Corner(0, 0), Corner(4, 0)});
    // In a two-vertex closed path, segment 1 runs back from (4,0) to (0,0). Index 2 equals the
    // segment count and throws, as does segment 1 of the open path.
    EXPECT_THAT(closed->SampleSegment(1, 3), ElementsAre(Point(4, 0), Point(2, 0), Point(0, 0)));
    EXPECT_THROW(closed->SampleSegment(2, 3), std::out_of_range);
    EXPECT_THROW(corners->SampleSegment(1, 3), std::out_of_range);
}

TEST(VectorPath2DDataTest, PathsAreCopiesThatOutliveTheValue)
{
    // The second, closed and empty path counts toward GetPathCount.
    VectorPath2DData value = MakeValue({{true, {Corner(1, 2)}}, {false, {}}});
    EXPECT_EQ(value.GetPathCount(), 2);
    const auto path = value.GetPath(0);
    // Clearing paths does not affect the earlier copy, but afterwards index 0 is out of range.
    value.paths.clear();
    EXPECT_EQ(path->GetVertex(0).pos, glm::vec2(1, 2));
    EXPECT_THROW(value.GetPath(0), std::out_of_range);
    EXPECT_THROW(MakeValue({VectorPath2DPathData()}).GetPath(1), std::out_of_range);
    EXPECT_THROW(MakeValue({VectorPath2DPathData()}).GetPath(-1), std::out_of_range);

    // The query interface reads the same value, so it sees the cleared count.
    const VectorPath2DQuery& query = value;
    EXPECT_EQ(query.GetPathCount(), 0);
}

TEST(VectorPath2DDataTest, ToJSONWritesPathsAndVertices)
{
    // A default value writes an empty paths array.
    EXPECT_EQ(VectorPath2DData().ToJSON(), R"({"paths":[]})");
    EXPECT_EQ(VectorPath2DData().GetTypeName(), "VectorPath2D");
    EXPECT_EQ(MakeValue({{true, {Corner(1, 2)}}}).ToJSON(),
              R"({"paths":[{"open":true,"vertices":[{"pos":[1.0,2.0],"tanIn":[0.0,0.0],"tanOut":[0.0,0.0],"type":"corner"}]}]})");
    Vertex other = Bezier({0.3f, 0}, {-1, 0}, {1, 0});
    // An unknown type number is written as "corner".
    other.type = 7;
    // 0.3f is written as its widened double with 17 significant digits, which keeps the float
    // exact when read back.
    EXPECT_EQ(MakeValue({{false, {Bezier({0.3f, 0}, {-1, 0}, {1, 0}), other}}, {true, {}}}).ToJSON(),
              R"({"paths":[{"open":false,"vertices":[)"
              R"({"pos":[0.30000001192092896,0.0],"tanIn":[-1.0,0.0],"tanOut":[1.0,0.0],"type":"bezier"},)"
              R"({"pos":[0.30000001192092896,0.0],"tanIn":[-1.0,0.0],"tanOut":[1.0,0.0],"type":"corner"}]},)"
              R"({"open":true,"vertices":[]}]})");
}

TEST(VectorPath2DDataTest, FromJSONFillsMissingMembers)
{
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", R"({"paths":[]})"},
        {"{}", R"({"paths":[]})"},
        {R"({"paths":[{}]})", R"({"paths":[{"open":true,"vertices":[]}]})"},
        {R"({"paths":[{"open":false,"vertices":[{}]}]})",
         R"({"paths":[{"open":false,"vertices":[{"pos":[0.0,0.0],"tanIn":[0.0,0.0],"tanOut":[0.0,0.0],"type":"corner"}]}]})"},
        {R"({"paths":[{"vertices":[{"pos":[true,2,9],"tanOut":[0,0.00002]}]}]})",
         R"({"paths":[{"open":true,"vertices":[{"pos":[1.0,2.0],"tanIn":[0.0,0.0],"tanOut":[0.0,1.9999999494757503e-05],"type":"bezier"}]}]})"},
        {R"({"paths":[{"vertices":[{"tanOut":[0,0.000005]}]}]})",
         R"({"paths":[{"open":true,"vertices":[{"pos":[0.0,0.0],"tanIn":[0.0,0.0],"tanOut":[0.0,4.999999873689376e-06],"type":"corner"}]}]})"},
        {R"({"paths":[{"vertices":[{"tanIn":[0.00002,0]}]}]})",
         R"({"paths":[{"open":true,"vertices":[{"pos":[0.0,0.0],"tanIn":[1.9999999494757503e-05,0.0],"tanOut":[0.0,0.0],"type":"bezier"}]}]})"},
        {R"({"paths":[{"vertices":[{"tanIn":[1,0],"type":"Bezier"}]}]})",
         R"({"paths":[{"open":true,"vertices":[{"pos":[0.0,0.0],"tanIn":[1.0,0.0],"tanOut":[0.0,0.0],"type":"corner"}]}]})"},
        {R"({"paths":[{"vertices":[{"type":"bezier"}]}],"other":1})",
         R"({"paths":[{"open":true,"vertices":[{"pos":[0.0,0.0],"tanIn":[0.0,0.0],"tanOut":[0.0,0.0],"type":"bezier"}]}]})"},
    };
    for (const auto& c : cases) {
        // Each case starts from a value that already holds a path, showing that FromJSON replaces
        // the paths rather than merging. Empty text or an object without paths leaves none.
        VectorPath2DData value = MakeValue({{true, {Corner(5, 5)}}});
        value.FromJSON(c.text);
        // Missing members default to open true, zero vectors and, when type is absent, a type
        // inferred from the tangents. A tangent component of 2e-5 reads as bezier, while 5e-6
        // stays corner. Booleans read as 1, extra vector elements and unknown keys are ignored,
        // and type strings match case-sensitively, so "Bezier" reads as corner.
        EXPECT_EQ(value.ToJSON(), c.expected) << c.text;
    }
}

TEST(VectorPath2DDataTest, MalformedJSONKeepsTheWholePathsReadBeforeTheFailure)
{
    const std::string first = R"({"open":false,"vertices":[{"pos":[1,1]}]})";
    const std::string kept = R"({"paths":[{"open":false,"vertices":[{"pos":[1.0,1.0],"tanIn":[0.0,0.0],"tanOut":[0.0,0.0],"type":"corner"}]}]})";
    const std::string none = R"({"paths":[]})";
    // Builds paths whose first path is valid and whose second carries the fault, so "kept" shows
    // the first path surviving.
    const auto second = [&](const std::string& path) { return R"({"paths":[)" + first + "," + path + "]}"; };
    const struct {
        std::string text;
        const char* error;
        std::string after;
    } cases[] = {
        {"{", "parse", none},
        {R"({"paths":)" + NestedArrays(64) + "}", "parse", none},
        {"[]", "type", none},
        {R"({"paths":{}})", "type", none},
        {R"({"paths":5})", "type", none},
        {second("5"), "type", kept},
        {second(R"({"open":1})"), "type", kept},
        {second(R"({"vertices":{}})"), "type", kept},
        {second(R"({"vertices":[{"pos":[0,0]},5]})"), "type", kept},
        {second(R"({"vertices":[{"pos":[0]}]})"), "range", kept},
        {second(R"({"vertices":[{"pos":5}]})"), "type", kept},
        {second(R"({"vertices":[{"tanIn":[0,"1"]}]})"), "type", kept},
        {second(R"({"vertices":[{"tanOut":[1e39,0]}]})"), "range", kept},
        {second(R"({"vertices":[{"type":1}]})"), "type", kept},
    };
    // Parse errors and errors in the top-level shape leave no paths, even the one the value held
    // before. A fault inside a later path keeps only the paths completed before it. Short vectors
    // and numbers beyond float, such as 1e39, report range rather than type.
    for (const auto& c : cases) {
        VectorPath2DData value = MakeValue({{true, {Corner(5, 5)}}});
        EXPECT_EQ(ErrorKind([&] { value.FromJSON(c.text); }), c.error) << c.text.substr(0, 80);
        EXPECT_EQ(value.ToJSON(), c.after) << c.text.substr(0, 80);
    }
}

TEST(VectorPath2DDataTest, BytesReadAndWriteTheJSONText)
{
    VectorPath2DData value = MakeValue({{true, {Corner(5, 5)}}});
    // A null buffer or a negative size clears the paths.
    value.FromJSONBytes(4, nullptr);
    EXPECT_TRUE(value.paths.empty());
    value = MakeValue({{true, {Corner(5, 5)}}});
    value.FromJSONBytes(-1, "{}");
    EXPECT_TRUE(value.paths.empty());

    const std::string text = MakeValue({{false, {Corner(1, 2), Bezier({3, 4}, {1, 0}, {0, 1})}}}).ToJSON();
    const std::string padded = text + "garbage";
    // Exactly the given byte count is read, so the trailing garbage is ignored.
    value.FromJSONBytes(static_cast<int32_t>(text.size()), padded.data());
    EXPECT_EQ(value.ToJSON(), text);

    std::string buffer(text.size() + 2, '#');
    // A null buffer returns the size needed. Writing adds no terminator, which leaves the padding
    // '#' bytes intact.
    EXPECT_EQ(value.ToJSONBytes(nullptr), static_cast<int32_t>(text.size()));
    EXPECT_EQ(value.ToJSONBytes(buffer.data()), static_cast<int32_t>(text.size()));
    EXPECT_EQ(buffer, text + "##");
}

TEST(VectorPath2DDataTest, InterpolateMixesPathsOfTheSameShape)
{
    const VectorPath2DData left = MakeValue({{true, {Corner(0, 0), Bezier({2, 2}, {1, 0}, {0, 1})}}});
    const VectorPath2DData right = MakeValue({{true, {Bezier({4, 0}, {0, 2}, {2, 0}), Corner(2, 6)}}});
    const auto mix = [](const VectorPath2DData& a, const VectorPath2DData& b, double t) {
        return dynamic_cast<const VectorPath2DData&>(*a.Interpolate(b, t)).ToJSON();
    };
    // At t=0.25, vertex 0's pos (0,0)→(4,0) gives (1,0) and its tanIn (0,0)→(0,2) gives (0,0.5).
    // Vertex 1's pos (2,2)→(2,6) gives (2,3). Each type comes from the left value because t<0.5.
    EXPECT_EQ(mix(left, right, 0.25),
              MakeValue({{true, {{{1, 0}, {0, 0.5f}, {0.5f, 0}, Vertex::Corner}, Bezier({2, 3}, {0.75f, 0}, {0, 0.75f})}}})
                  .ToJSON());
    // Vertex positions mix with t clamped; the types switch at 0.5 whatever t is.
    EXPECT_EQ(mix(left, right, 2.0), right.ToJSON());
    VectorPath2DData below = left;
    below.paths[0].vertices[0].pos = glm::vec2(6, 0);
    below.paths[0].vertices[1].pos = glm::vec2(4, 6);
    // The positions are changed so that an unclamped t=-1 would move away from right; clamping to
    // 0 returns right unchanged.
    EXPECT_EQ(mix(right, below, -1.0), right.ToJSON());

    const VectorPath2DData other = MakeValue({{true, {Corner(9, 9)}}});
    const VectorPath2DData closed = MakeValue({{false, left.paths[0].vertices}});
    // When the shapes differ nothing is mixed: the first value is returned for t<0.5 and the
    // second from 0.5 on. Differing path counts at 0.7 therefore give the empty second value.
    EXPECT_EQ(mix(left, other, 0.3), left.ToJSON()) << "vertex counts differ";
    EXPECT_EQ(mix(left, other, 0.5), other.ToJSON()) << "vertex counts differ";
    EXPECT_EQ(mix(left, closed, 0.49), left.ToJSON()) << "open flags differ";
    EXPECT_EQ(mix(left, closed, 0.5), closed.ToJSON()) << "open flags differ";
    EXPECT_EQ(mix(left, MakeValue({}), 0.7), R"({"paths":[]})") << "path counts differ";
    EXPECT_EQ(mix(MakeValue({}), MakeValue({}), 0.3), R"({"paths":[]})");

    VectorPath2DData fresh;
    // InterpolateInPlace(t, a, b) stores into its target the same result that a.Interpolate(b, t)
    // returns.
    fresh.InterpolateInPlace(0.25, left, right);
    EXPECT_EQ(fresh.ToJSON(), mix(left, right, 0.25));
    // An operand of another value type throws bad_cast.
    EXPECT_THROW(left.Interpolate(Ramp(0, 1.0f, 1.0f), 0.5), std::bad_cast);
    EXPECT_THROW(fresh.InterpolateInPlace(0.5, Ramp(0, 1.0f, 1.0f), left), std::bad_cast);
}

TEST(VectorPath2DDataTest, EqualsMeasuresVertexDistances)
{
    const VectorPath2DData value = MakeValue({{true, {Bezier({1, 1}, {0, 1}, {1, 0})}}});
    const auto with = [](Vertex vertex, bool open = true) { return MakeValue({{open, {vertex}}}); };
    const struct {
        const char* what;
        VectorPath2DData other;
        bool equal;
    } cases[] = {
        {"same", value, true},
        {"position within 1e-5", with(Bezier({1.000006f, 1.000006f}, {0, 1}, {1, 0})), true},
        {"position beyond 1e-5", with(Bezier({1.000008f, 1.000008f}, {0, 1}, {1, 0})), false},
        {"tangent in beyond 1e-5", with(Bezier({1, 1}, {0, 1.00002f}, {1, 0})), false},
        {"tangent out beyond 1e-5", with(Bezier({1, 1}, {0, 1}, {1.00002f, 0})), false},
        {"another type", with({{1, 1}, {0, 1}, {1, 0}, Vertex::Corner}), false},
        {"another flag", with(Bezier({1, 1}, {0, 1}, {1, 0}), false), false},
        {"another vertex count", MakeValue({{true, {}}}), false},
        {"another path count", MakeValue({}), false},
    };
    // Positions are compared by distance, not per component. Offsets of 6e-6 per axis are √2·6e-6
    // ≈ 8.5e-6 apart, which is within 1e-5, while 8e-6 gives ≈ 1.13e-5, which is not. Each case is
    // checked in both directions to show the comparison is symmetric.
    for (const auto& c : cases) {
        EXPECT_EQ(value.Equals(c.other), c.equal) << c.what;
        EXPECT_EQ(c.other.Equals(value), c.equal) << c.what;
    }
    EXPECT_THROW(value.Equals(Ramp(0, 1.0f, 1.0f)), std::bad_cast);
}

TEST(VectorPath2DDataTest, ValuesSurviveTheirJSONForm)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    std::vector<Vertex> many;
    // Alternates corners with beziers that carry extremes: the largest float and its negative, and
    // a subnormal 1e-40.
    for (int i = 0; i < 300; ++i) {
        const float f = static_cast<float>(i);
        many.push_back(i % 2 == 0 ? Corner(f / 3.0f, -f) : Bezier({f, 0.1f}, {-0.1f, 1e-40f}, {kMax, -kMax}));
    }
    const VectorPath2DData cases[] = {
        VectorPath2DData(),
        MakeValue({{true, many}, {false, {}}, {false, {Corner(std::numeric_limits<float>::denorm_min(), 0.1f)}}}),
    };
    // Each value must read back equal, rewrite to identical text and clone to the same text, so no
    // float is lost through the decimal form.
    for (const VectorPath2DData& value : cases) {
        const std::string text = value.ToJSON();
        VectorPath2DData read;
        read.FromJSON(text);
        EXPECT_TRUE(read.Equals(value));
        EXPECT_EQ(read.ToJSON(), text);
        EXPECT_EQ(value.Clone()->ToJSON(), text);
    }
}

} // namespace
} // namespace ko::test
