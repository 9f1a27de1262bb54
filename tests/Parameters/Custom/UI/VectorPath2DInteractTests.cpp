#include "Parameters/Custom/UI/ControlsFixture.h"
#include "Support/RecordingGraphics.h"

#include <PluginBase/Parameters/Custom/CustomInteracts.h>
#include <PluginBase/Parameters/Custom/VectorPath2DData.h>
#include <PluginBase/Parameters/Custom/VectorPath2DInteract.h>
#include <PluginBase/Parameters/Custom/VectorPath2DOperations.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using nlohmann::json;

VectorPath2DVertex Corner(float x, float y)
{
    // A corner has zero tangents.
    return {{x, y}, {0, 0}, {0, 0}, VectorPath2DVertex::Corner};
}

// Tangents are offsets from pos; the handles lie at pos + tangent.
VectorPath2DVertex Bezier(float x, float y, glm::vec2 tanIn, glm::vec2 tanOut)
{
    return {{x, y}, tanIn, tanOut, VectorPath2DVertex::Bezier};
}

VectorPath2DData Paths(std::vector<VectorPath2DPathData> paths)
{
    VectorPath2DData value;
    value.paths = std::move(paths);
    return value;
}

// Compares by Euclidean distance, not per coordinate.
void ExpectNear(const glm::vec2& actual, const glm::vec2& expected, float tolerance = 1e-4f)
{
    EXPECT_LE(glm::distance(actual, expected), tolerance) << fmt::format(
        "({}, {}) is not near ({}, {})", actual.x, actual.y, expected.x, expected.y);
}

TEST(VectorPathOperationsTest, VerticesAndSegmentsOfOpenAndClosedPaths)
{
    // The first field true makes the path open. Three open vertices give two segments, and the end
    // of segment 2 is out of range.
    VectorPath2DPathData path{true, {Corner(0, 0), Corner(4, 0), Corner(4, 4)}};
    EXPECT_EQ(GetVectorPathSegmentCount(path), 2);
    EXPECT_THROW(GetVectorPathVertex(path, 2, 1), std::out_of_range);
    path.open = false;
    EXPECT_EQ(GetVectorPathSegmentCount(path), 3);
    // When closed, segment 2 ends by wrapping to vertex 0, so its midpoint between (4, 4) and (0,
    // 0) is (2, 2).
    EXPECT_EQ(GetVectorPathVertex(path, 2, 1).pos, glm::vec2(0, 0));
    EXPECT_THROW(GetVectorPathVertex(path, 3, 1), std::out_of_range);
    EXPECT_THROW(GetVectorPathVertex(path, -1, 0), std::out_of_range);
    ExpectNear(GetVectorPathSegmentPoint(path, 2, 0.5f), {2, 2});
    EXPECT_EQ(GetVectorPathSegmentCount({true, {Corner(1, 1)}}), 0);
    // Tangents of a corner vertex take no part.
    VectorPath2DPathData corners{true, {Corner(0, 0), Corner(4, 0)}};
    // This tangent is ignored because the vertex is a corner, so the midpoint stays (2, 0).
    corners.vertices[0].tanOut = {0, 9};
    ExpectNear(GetVectorPathSegmentPoint(corners, 0, 0.5f), {2, 0});
}

TEST(VectorPathOperationsTest, SegmentHitFindsTheNearestCurvePoint)
{
    const VectorPath2DPathData path{true, {Corner(0, 0), Corner(32, 0), Corner(32, 32)}};
    // Between corners the curve runs straight but not evenly in t; the chords find it within a
    // small fraction of a unit.
    const VectorPathSegmentHit hit = HitTestVectorPathSegments(path, {10, 3});
    EXPECT_EQ(hit.segment, 0);
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
    ExpectNear(hit.point, {10, 0}, 0.01f);
    // The returned point is exactly the curve evaluated at the returned t.
    EXPECT_EQ(hit.point, GetVectorPathSegmentPoint(path, 0, hit.t));
    EXPECT_EQ(HitTestVectorPathSegments(path, {35, 20}).segment, 1);
    EXPECT_EQ(HitTestVectorPathSegments({true, {Corner(0, 0)}}, {0, 0}).segment, -1);
}

TEST(VectorPathOperationsTest, InsertionSplitsTheCurveWithoutChangingIt)
{
    // A closed path, so segment 2 runs from the corner back to the first vertex.
    const VectorPath2DPathData before{
        false, {Bezier(0, 0, {-5, 10}, {10, 20}), Bezier(40, 0, {-10, 20}, {5, -10}), Corner(20, -30)}};
    for (const int32_t segment : {0, 2}) {
        VectorPath2DPathData path = before;
        const float t = 0.3f;
        const glm::vec2 on = GetVectorPathSegmentPoint(before, segment, t);
        // With a segment given, the position argument plays no part: the vertex is placed on the
        // curve at t.
        const int32_t index = InsertVectorPathVertex(path, {99, 99}, segment, t);
        EXPECT_EQ(index, segment + 1);
        ASSERT_EQ(path.vertices.size(), 4u);
        const VectorPath2DVertex& added = path.vertices[static_cast<std::size_t>(index)];
        EXPECT_EQ(added.type, VectorPath2DVertex::Bezier);
        ExpectNear(added.pos, on);
        // The first new segment retraces the old one on [0, t] and the second on [t, 1], checked
        // at 21 samples.
        for (int i = 0; i <= 20; ++i) {
            const float u = static_cast<float>(i) / 20.0f;
            ExpectNear(GetVectorPathSegmentPoint(path, segment, u), GetVectorPathSegmentPoint(before, segment, u * t));
            ExpectNear(GetVectorPathSegmentPoint(path, segment + 1, u),
                       GetVectorPathSegmentPoint(before, segment, t + u * (1.0f - t)));
        }
        // The corner keeps its type.
        const auto corner = std::find_if(path.vertices.begin(), path.vertices.end(),
                                         [](const VectorPath2DVertex& v) { return v.pos == glm::vec2(20, -30); });
        ASSERT_NE(corner, path.vertices.end());
        EXPECT_EQ(corner->type, VectorPath2DVertex::Corner);
    }

    // Too few vertices, or no segment: a corner is appended at the point.
    VectorPath2DPathData single{true, {Corner(1, 1)}};
    EXPECT_EQ(InsertVectorPathVertex(single, {5, 6}, 0, 0.5f), 1);
    EXPECT_EQ(single.vertices[1].pos, glm::vec2(5, 6));
    EXPECT_EQ(single.vertices[1].type, VectorPath2DVertex::Corner);
    EXPECT_EQ(InsertVectorPathVertex(single, {7, 8}, -1, 0.5f), 2);
}

TEST(VectorPathOperationsTest, AutomaticTangentsFollowTheNeighbours)
{
    const struct {
        const char* mName;
        VectorPath2DPathData mPath;
        int32_t mVertex;
        glm::vec2 mTanIn, mTanOut;
    } cases[] = {
        // Between (0, 0) and (8, 8): along (1, 1)/sqrt 2, a quarter of each distance (4 and sqrt 80).
        {"middle", {true, {Corner(0, 0), Corner(4, 0), Corner(8, 8)}}, 1, {-0.70710678f, -0.70710678f},
         {1.58113883f, 1.58113883f}},
        {"first of open", {true, {Corner(0, 0), Corner(8, 0)}}, 0, {-2, 0}, {2, 0}},
        {"last of open", {true, {Corner(0, 0), Corner(0, 8)}}, 1, {0, -2}, {0, 2}},
        {"first of closed", {false, {Corner(0, 0), Corner(8, 0), Corner(0, 8)}}, 0, {-1.41421356f, 1.41421356f},
         {1.41421356f, -1.41421356f}},
        {"kept tangents", {true, {Corner(0, 0), {{4, 0}, {0, 0}, {0, 3}, 0}, Corner(8, 8)}}, 1, {0, 0}, {0, 3}},
        {"one vertex", {true, {Corner(0, 0)}}, 0, {0, 0}, {0, 0}},
        {"no direction", {false, {Corner(0, 0), Corner(5, 5)}}, 0, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        VectorPath2DPathData path = c.mPath;
        AutoSmoothVectorPathTangents(path, c.mVertex);
        const VectorPath2DVertex& vertex = path.vertices[static_cast<std::size_t>(c.mVertex)];
        ExpectNear(vertex.tanIn, c.mTanIn);
        ExpectNear(vertex.tanOut, c.mTanOut);
    }
}

TEST(VectorPathOperationsTest, HandlesAreHitOnlyOnTheSelectedBezierVertex)
{
    const VectorPath2DData value =
        Paths({{true, {Corner(0, 0), Bezier(50, 0, {-20, 0}, {0, 20}), Corner(100, 0)}}});
    // The out handle at (50, 20).
    EXPECT_EQ(HitTestVectorPathVertices(value, {50, 19}, 10, -1, -1).path, -1);
    const VectorPathVertexHit handle = HitTestVectorPathVertices(value, {50, 19}, 10, 0, 1);
    EXPECT_EQ(handle.vertex, 1);
    EXPECT_EQ(handle.kind, VectorPath2DDragKind::OutHandle);
    EXPECT_EQ(HitTestVectorPathVertices(value, {31, 0}, 10, 0, 1).kind, VectorPath2DDragKind::InHandle);
    // On equal distance the vertex wins over its handle, and the first vertex over the second.
    EXPECT_EQ(HitTestVectorPathVertices(value, {50, 10}, 10, 0, 1).kind, VectorPath2DDragKind::Vertex);
    // (25, 0) is 25 from both vertices within radius 30.
    const VectorPathVertexHit first = HitTestVectorPathVertices(value, {25, 0}, 30, -1, -1);
    EXPECT_EQ(first.vertex, 0);
    EXPECT_EQ(HitTestVectorPathVertices(value, {0, 11}, 10, -1, -1).path, -1);
}

// The vector path in the effect panel (its palette in the 109 x 28 area at (10, 10)) and in a
// composition window.
class VectorPathControlTest : public ControlsFixture {
protected:
    VectorPathControlTest()
        : ControlsFixture({Param("Custom", 1, {{"valueType", "VectorPath2D"}, {"default", {{"paths", json::array()}}}})},
                          HostApplication::AfterEffects)
    {
        // An empty value is stored before the panel opens, so its first drawing shows no paths.
        Store(0, R"({"paths":[]})");
        mPanel = OpenPanel(0, {10, 10, 119, 38}, 130, 50);
    }

    struct View {
        // A value point maps to the window as point * zoom + pan.
        double mZoom, mPanX, mPanY;
    };

    void Pick(VectorPath2DTool tool)
    {
        // Each button is 22 pixels wide, 25 apart and 3 inside the area, and the press lands at
        // its centre; for example, tool 2 is at (74, 24).
        const PF_Point centre{10 + 3 + 25 * static_cast<A_long>(tool) + 11, 10 + 3 + 11};
        ASSERT_EQ(mUI.Press(mPanel, centre), PF_Err_NONE);
        EXPECT_TRUE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
        // Remembered so that ExpectPalette fills the picked button.
        mTool = static_cast<int32_t>(tool);
    }

    PF_Point Window(const View& view, float x, float y) const
    {
        // Rounds to pixels. In view 1, (20, 30) maps to (10, 15); in view 2, to (32, 22).
        return {static_cast<A_long>(std::lround(x * view.mZoom + view.mPanX)),
                static_cast<A_long>(std::lround(y * view.mZoom + view.mPanY))};
    }

    VectorPath2DData StoredPaths()
    {
        VectorPath2DData value;
        value.FromJSON(Stored(0));
        return value;
    }

    void ExpectPalette(const std::string& name)
    {
        Redraw(mPanel);
        host::Canvas expected = Blank(mPanel);
        Painter painter(expected);
        for (int32_t tool = 0; tool < 4; ++tool) {
            const ui::Rect button{10 + 3 + 25.0f * static_cast<float>(tool), 13, 22, 22};
            // Only the picked tool's button is filled, before its outline and icon are drawn.
            if (tool == mTool) {
                painter.FillRect(button, StandardColor(3));
            }
            painter.StrokeRect(button, StandardColor(1), 1.0f);
            const float cx = button.mLeft + 11;
            const float cy = button.mTop + 11;
            const auto line = [&](float x0, float y0, float x1, float y1) {
                painter.Stroke({{cx + x0, cy + y0}, {cx + x1, cy + y1}}, StandardColor(5), 1.5f);
            };
            switch (tool) {
            case 0:
                line(-5, 0, 5, 0);
                line(0, -5, 0, 5);
                painter.StrokeRect({cx - 2, cy - 2, 4, 4}, StandardColor(5), 1.5f);
                break;
            case 1:
                line(-6, 0, 6, 0);
                line(0, -6, 0, 6);
                break;
            case 2:
                line(-5, -5, 5, 5);
                line(5, -5, -5, 5);
                break;
            // Tool 3 and any later index.
            default:
                line(-6, -6, -6, 6);
                line(-6, -6, 6, 6);
                break;
            }
        }
        ExpectPicture(mPanel, expected, name);
    }

    // The paths drawn with shadows, the selected vertex with its handles.
    void ExpectPaths(PF_ContextH context, const View& view, int32_t selectedPath, int32_t selectedVertex,
                     const std::string& name)
    {
        Redraw(context);
        const VectorPath2DData value = StoredPaths();
        host::Canvas expected = Blank(context);
        Painter painter(expected);
        const glm::vec2 scale(static_cast<float>(view.mZoom));
        const glm::vec2 origin(static_cast<float>(view.mPanX), static_cast<float>(view.mPanY));
        // Every shape is first drawn in black, offset one pixel down and right, then in colour on
        // top.
        const glm::vec2 shadow(1, 1);
        const ui::Color black(0, 0, 0, 1);
        const auto window = [&](const glm::vec2& p) { return p * scale + origin; };
        const auto square = [&](const glm::vec2& c, float size, const ui::Color& color, float width) {
            painter.StrokeRect({c.x - size / 2 + shadow.x, c.y - size / 2 + shadow.y, size, size}, black, width);
            painter.StrokeRect({c.x - size / 2, c.y - size / 2, size, size}, color, width);
        };
        for (int32_t p = 0; p < value.GetPathCount(); ++p) {
            const OwningPtr<VectorPath2D> path = value.GetPath(p);
            for (int32_t segment = 0; segment < path->GetSegmentCount(); ++segment) {
                std::vector<ui::Point> points;
                std::vector<ui::Point> shadows;
                for (const glm::vec2& point : path->SampleSegment(segment, 49)) {
                    points.push_back(window(point));
                    shadows.push_back(window(point) + shadow);
                }
                painter.Stroke(shadows, black, 2.0f);
                painter.Stroke(points, StandardColor(5), 2.0f);
            }
            const auto& vertices = value.paths[static_cast<std::size_t>(p)].vertices;
            for (int32_t v = 0; v < static_cast<int32_t>(vertices.size()); ++v) {
                const VectorPath2DVertex& vertex = vertices[static_cast<std::size_t>(v)];
                const glm::vec2 centre = window(vertex.pos);
                // Unselected vertices are 8-pixel squares with a 1.5 pen. The selected one uses a
                // 2.5 pen and, only if it is Bezier, gets handles: all shadow lines first, then
                // coloured lines, then 6-pixel squares over both.
                if (p != selectedPath || v != selectedVertex) {
                    square(centre, 8, StandardColor(2), 1.5f);
                    continue;
                }
                square(centre, 8, StandardColor(3), 2.5f);
                if (vertex.type != VectorPath2DVertex::Bezier) {
                    continue;
                }
                const glm::vec2 handles[] = {window(vertex.pos + vertex.tanIn), window(vertex.pos + vertex.tanOut)};
                for (const glm::vec2& handle : handles) {
                    painter.Stroke({centre + shadow, handle + shadow}, black, 1.0f);
                }
                for (const glm::vec2& handle : handles) {
                    painter.Stroke({centre, handle}, StandardColor(4), 1.0f);
                }
                for (const glm::vec2& handle : handles) {
                    square(handle, 6, StandardColor(3), 2.5f);
                }
            }
        }
        ExpectPicture(context, expected, name);
    }

    PF_ContextH mPanel = nullptr;
    int32_t mTool = 0;
};

class VectorPathViewTest : public VectorPathControlTest, public ::testing::WithParamInterface<int> {
protected:
    // Identity, half zoom, and a pan of (12, -8).
    static constexpr View kViews[] = {{1.0, 0, 0}, {0.5, 0, 0}, {1.0, 12, -8}};

    // mView is declared before mComposition, so it is set before the composition opens with its
    // zoom and pan.
    VectorPathViewTest()
        : mView(kViews[GetParam()])
        , mComposition(OpenComposition(128, 128, mView.mZoom, mView.mPanX, mView.mPanY))
    {
    }

    // Picture names carry the view index so the three views do not overwrite each other.
    std::string Name(const std::string& step) const { return fmt::format("VectorPath{}View{}", step, GetParam()); }

    View mView;
    PF_ContextH mComposition;
};

TEST_P(VectorPathViewTest, AddAppendsInsertsAndPullsHandles)
{
    Pick(VectorPath2DTool::Move);
    Pick(VectorPath2DTool::Add);
    ExpectPalette("VectorPathPaletteAdd");

    // On an empty value: an open path with one corner vertex.
    ASSERT_EQ(mUI.Press(mComposition, Window(mView, 20, 30)), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_TRUE(mUI.LastEvent().u.do_click.send_drag);
    ASSERT_EQ(mUI.Release(mComposition, Window(mView, 20, 30)), PF_Err_NONE);
    EXPECT_EQ(Stored(0), Paths({{true, {Corner(20, 30)}}}).ToJSON());
    ExpectPaths(mComposition, mView, 0, 0, Name("OneVertex"));

    // A second click appends; a plain click leaves it a corner.
    ASSERT_EQ(mUI.Press(mComposition, Window(mView, 100, 30)), PF_Err_NONE);
    ASSERT_EQ(mUI.Release(mComposition, Window(mView, 100, 30)), PF_Err_NONE);
    const VectorPath2DData line = Paths({{true, {Corner(20, 30), Corner(100, 30)}}});
    EXPECT_EQ(Stored(0), line.ToJSON());
    ExpectPaths(mComposition, mView, 0, 1, Name("TwoVertices"));

    // Near the curve: a Bezier vertex on it, the curve unchanged.
    ASSERT_EQ(mUI.Press(mComposition, Window(mView, 60, 34)), PF_Err_NONE);
    const VectorPath2DData split = StoredPaths();
    ASSERT_EQ(split.paths.size(), 1u);
    ASSERT_EQ(split.paths[0].vertices.size(), 3u);
    const VectorPath2DVertex& added = split.paths[0].vertices[1];
    EXPECT_EQ(added.type, VectorPath2DVertex::Bezier);
    ExpectNear(added.pos, {60, 30});
    // Splitting a straight segment keeps both halves on y = 30 between the old ends.
    for (int32_t segment = 0; segment < 2; ++segment) {
        for (int i = 0; i <= 16; ++i) {
            const glm::vec2 point = GetVectorPathSegmentPoint(split.paths[0], segment, static_cast<float>(i) / 16.0f);
            EXPECT_NEAR(point.y, 30.0f, 1e-4f);
            EXPECT_GE(point.x, 20.0f - 1e-4f);
            EXPECT_LE(point.x, 100.0f + 1e-4f);
        }
    }
    ExpectPaths(mComposition, mView, 0, 1, Name("Inserted"));

    // Dragging right after pulls symmetric handles around it.
    ASSERT_EQ(mUI.DragTo(mComposition, Window(mView, 70, 50)), PF_Err_NONE);
    const VectorPath2DVertex pulled = StoredPaths().paths[0].vertices[1];
    EXPECT_EQ(pulled.pos, added.pos);
    EXPECT_EQ(pulled.tanOut, glm::vec2(70, 50) - added.pos);
    EXPECT_EQ(pulled.tanIn, -pulled.tanOut);
    ASSERT_EQ(mUI.Release(mComposition, Window(mView, 70, 50)), PF_Err_NONE);
    ExpectPaths(mComposition, mView, 0, 1, Name("Pulled"));

    // Farther than 10 pixels from the curve the vertex goes to the end of the first path.
    ASSERT_EQ(mUI.Press(mComposition, Window(mView, 60, 100)), PF_Err_NONE);
    EXPECT_EQ(StoredPaths().paths[0].vertices.size(), 4u);
    EXPECT_EQ(StoredPaths().paths[0].vertices.back().pos, glm::vec2(60, 100));
}

TEST_P(VectorPathViewTest, DeleteToggleAndMoveEditTheHitVertex)
{
    // The middle vertex of the first path has type 0 and an out tangent of (0, 16); the second
    // path has one vertex.
    Store(0, Paths({{true, {Corner(20, 20), {{60, 20}, {0, 0}, {0, 16}, 0}, Corner(100, 20)}},
                    {true, {Corner(40, 80)}}})
                 .ToJSON());
    ExpectPaths(mComposition, mView, -1, -1, Name("TwoPaths"));

    // Away from every vertex nothing happens, whatever the tool.
    Pick(VectorPath2DTool::Move);
    mSetter.mCalls.clear();
    // (100, 100) is far from every vertex, so the press is not handled and nothing is written.
    ASSERT_EQ(mUI.Press(mComposition, Window(mView, 100, 100)), PF_Err_NONE);
    EXPECT_FALSE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
    EXPECT_THAT(mSetter.mCalls, IsEmpty());

    // Deleting the only vertex of the second path removes the path and the selection.
    Pick(VectorPath2DTool::Delete);
    // Near (40, 80); removing the only vertex removes the whole path.
    ASSERT_EQ(mUI.Press(mComposition, Window(mView, 42, 78)), PF_Err_NONE);
    EXPECT_TRUE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
    EXPECT_EQ(StoredPaths().paths.size(), 1u);
    ExpectPaths(mComposition, mView, -1, -1, Name("Deleted"));

    // A corner with tangents keeps them as a Bezier vertex; one without gets automatic ones.
    Pick(VectorPath2DTool::ToggleCorner);
    ASSERT_EQ(mUI.Press(mComposition, Window(mView, 60, 20)), PF_Err_NONE);
    VectorPath2DVertex toggled = StoredPaths().paths[0].vertices[1];
    EXPECT_EQ(toggled.type, VectorPath2DVertex::Bezier);
    EXPECT_EQ(toggled.tanOut, glm::vec2(0, 16));
    EXPECT_EQ(toggled.tanIn, glm::vec2(0, 0));
    ExpectPaths(mComposition, mView, 0, 1, Name("ToggledKept"));
    // (100, 20) has zero tangents. As the last vertex of an open path, its neighbour (60, 20) is
    // 40 away, giving tangents of length 40 / 4 = 10 along x.
    ASSERT_EQ(mUI.Press(mComposition, Window(mView, 100, 20)), PF_Err_NONE);
    toggled = StoredPaths().paths[0].vertices[2];
    EXPECT_EQ(toggled.type, VectorPath2DVertex::Bezier);
    ExpectNear(toggled.tanIn, {-10, 0});
    ExpectNear(toggled.tanOut, {10, 0});
    ExpectPaths(mComposition, mView, 0, 2, Name("ToggledNew"));
    // A second toggle turns it back into a corner.
    ASSERT_EQ(mUI.Press(mComposition, Window(mView, 100, 20)), PF_Err_NONE);
    EXPECT_EQ(StoredPaths().paths[0].vertices[2].type, VectorPath2DVertex::Corner);

    // Move: the out handle of (60, 20) lies at (60, 36); it is hit only once its vertex is selected.
    Pick(VectorPath2DTool::Move);
    Store(0, Paths({{true, {Corner(20, 20), Bezier(60, 20, {0, 0}, {0, 24}), Corner(100, 20)}}}).ToJSON());
    // Selects vertex 0, so vertex 1's handle cannot be hit yet.
    ASSERT_EQ(mUI.Press(mComposition, Window(mView, 20, 22)), PF_Err_NONE);
    ASSERT_EQ(mUI.Release(mComposition, Window(mView, 20, 22)), PF_Err_NONE);
    mSetter.mCalls.clear();
    // On the unselected vertex's handle, 24 units from any vertex, so the press is ignored.
    ASSERT_EQ(mUI.Press(mComposition, Window(mView, 60, 44)), PF_Err_NONE);
    EXPECT_FALSE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
    // Pressing a vertex selects it and asks for drags but writes nothing.
    ASSERT_EQ(mUI.Press(mComposition, Window(mView, 60, 20)), PF_Err_NONE);
    EXPECT_TRUE(mUI.LastEvent().u.do_click.send_drag);
    EXPECT_THAT(mSetter.mCalls, IsEmpty());
    ASSERT_EQ(mUI.Release(mComposition, Window(mView, 60, 20)), PF_Err_NONE);
    ExpectPaths(mComposition, mView, 0, 1, Name("Selected"));
    ASSERT_EQ(mUI.Press(mComposition, Window(mView, 60, 44)), PF_Err_NONE);
    // The handle follows the pointer: (80, 44) - (60, 20) = (20, 24).
    ASSERT_EQ(mUI.DragTo(mComposition, Window(mView, 80, 44)), PF_Err_NONE);
    EXPECT_EQ(StoredPaths().paths[0].vertices[1].tanOut, glm::vec2(20, 24));
    ASSERT_EQ(mUI.Release(mComposition, Window(mView, 80, 44)), PF_Err_NONE);
    ExpectPaths(mComposition, mView, 0, 1, Name("HandleMoved"));
    // The vertex itself.
    ASSERT_EQ(mUI.Press(mComposition, Window(mView, 60, 20)), PF_Err_NONE);
    ASSERT_EQ(mUI.DragTo(mComposition, Window(mView, 64, 60)), PF_Err_NONE);
    EXPECT_EQ(StoredPaths().paths[0].vertices[1].pos, glm::vec2(64, 60));
    ASSERT_EQ(mUI.Release(mComposition, Window(mView, 64, 60)), PF_Err_NONE);
}

// Runs each view test once per entry of kViews.
INSTANTIATE_TEST_SUITE_P(Zoom, VectorPathViewTest, ::testing::Values(0, 1, 2));

// The control alone, with recorded drawing.
class VectorPathInteractTest : public ::testing::Test {
protected:
    VectorPathInteractTest() { mParameters.InitFor(HostApplication::AfterEffects); }

    static InteractEventInfo Composition(float x, float y, float scale)
    {
        InteractEventInfo info;
        // Area kind 2 is the composition area, with mouse points scaled by mScale.
        info.mAreaKind = 2;
        info.mScaleX = scale;
        info.mScaleY = scale;
        info.mMouseX = x;
        info.mMouseY = y;
        return info;
    }

    TestManager mParameters{Document(
        {Param("Custom", 1, {{"valueType", "VectorPath2D"}, {"default", {{"paths", json::array()}}}})})};
    RecordingGetter mStore{mParameters};
    // Writes go into mStore, so later reads see the edits.
    StoringSetter mSetter{mParameters, mStore};
};

TEST_F(VectorPathInteractTest, ZeroScaleCountsAsTheSmallestScale)
{
    mStore.mCustoms[1] = Paths({{true, {Corner(2e6f, 3e6f)}}}).ToJSON();
    const OwningPtr<InteractBase> control = MakeVectorPath2DInteract(0);
    InteractResult result;
    InteractEventInfo moveTool;
    // Default event info targets the palette; (14, 14) lies in the first button, the Move tool.
    moveTool.mMouseX = 14;
    moveTool.mMouseY = 14;
    control->OnClick(result, mStore, mSetter, moveTool, 1);
    EXPECT_TRUE(result.mHandled && result.mRedraw);
    // With scale 0, window (2, 3) reaches the vertex at (2e6, 3e6), so the numbers imply a scale
    // of 1e-6.
    control->OnClick(result, mStore, mSetter, Composition(2, 3, 0), 1);
    EXPECT_TRUE(result.mHandled && result.mCapture);
    control->OnDrag(result, mStore, mSetter, Composition(4, 5, 0));
    EXPECT_TRUE(result.mHandled && result.mRedraw);
    VectorPath2DData value;
    value.FromJSON(mStore.mCustoms[1]);
    // Dragging to (4, 5) moves the vertex to about (4e6, 5e6).
    ExpectNear(value.paths[0].vertices[0].pos, {4e6f, 5e6f}, 1.0f);

    RecordingGraphics graphics;
    control->Draw(result, mStore, Composition(0, 0, 0), graphics);
    EXPECT_TRUE(result.mHandled);
    // The vertex at window (4, 5) is drawn as its selected 8-pixel square at (0, 1), with the
    // shadow drawn first, one pixel down and right.
    EXPECT_THAT(graphics.mCalls, ElementsAre(::testing::HasSubstr("DrawRect (1, 2, 8, 8) pen (0, 0, 0, 1) 2.5"),
                                             ::testing::HasSubstr("DrawRect (0, 1, 8, 8)")));
}

TEST_F(VectorPathInteractTest, UpwardWindowsCastShadowsUpward)
{
    mStore.mCustoms[1] = Paths({{true, {Corner(10, 10)}}}).ToJSON();
    const OwningPtr<InteractBase> control = MakeVectorPath2DInteract(0);
    InteractEventInfo info = Composition(0, 0, 1);
    info.mYUp = 1;
    RecordingGraphics graphics;
    InteractResult result;
    control->Draw(result, mStore, info, graphics);
    // With y up, the shadow square of the vertex at (6, 6) moves to (7, 5), one pixel right and
    // up.
    EXPECT_THAT(graphics.mCalls, ElementsAre(::testing::HasSubstr("DrawRect (7, 5, 8, 8)"),
                                             ::testing::HasSubstr("DrawRect (6, 6, 8, 8)")));
    // Title areas, mouse moves and exits are not its business.
    info.mAreaKind = 1;
    control->Draw(result, mStore, info, graphics);
    EXPECT_FALSE(result.mHandled);
    control->OnMouseMove(result, mStore, mSetter, Composition(10, 10, 1));
    EXPECT_FALSE(result.mHandled);
}

} // namespace
} // namespace ko::test
