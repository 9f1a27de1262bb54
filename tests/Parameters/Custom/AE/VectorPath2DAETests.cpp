/*
 * Tests reading the layer's masks through the path query of the plug-in's value getters: path
 * count, open or closed shape, vertex kinds, even sampling along a segment, scaling for a
 * downsampled render, refusal of a zero downsample factor, and a layer with no masks. The fixture
 * puts two masks into the fake project. WithQuery runs a body against the current-value getter's
 * query inside a plug-in call that must succeed. CheckIns counts released path check-ins, one per
 * path read.
 */
#include "Parameters/Custom/AE/CustomDataHostFixture.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/Custom/VectorPath2D.h>
#include <PluginBase/Parameters/Custom/VectorPath2DQuery.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>

#include <functional>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Matches a point whose x and y each lie within 1e-3 of the expected values.
MATCHER_P2(IsPoint, x, y, "")
{
    return std::abs(arg.x - x) < 1e-3f && std::abs(arg.y - y) < 1e-3f;
}

// The effect's layer with an open mask of straight segments and a closed one whose second vertex
// leaves along a tangent barely longer than the corner threshold.
class VectorPath2DAETest : public CustomDataHostTest {
protected:
    void SetUp() override
    {
        // The first mask is open with three vertices and no tangents; the second is closed, and
        // the tiny value on its second vertex is what makes that vertex a Bezier vertex below.
        mAegp.GetProject().MaskPaths() = {
            {3, true, {{0, 0, 0, 0, 0, 0}, {30, 40, 0, 0, 0, 0}, {30, 0, 0, 0, 0, 0}}},
            {8, false, {{10, 10, 0, 0, 0, 0}, {20, 10, 0, 0, 0, 0.00002}, {20, 20, -5, 0, 0, 0}}},
        };
        // The getters read through the plug-in's parameters, so it needs a description.
        SetUpPlugin({Slider("IntSlider", 1)});
    }

    // Runs body with the query of the current call's getter; the call must succeed.
    void WithQuery(const std::function<void(const VectorPath2DQuery&)>& body)
    {
        // Fails the test when the plug-in call itself returns an error, showing the host's last
        // message.
        ASSERT_EQ(WithParams([&](ParamsPlugin& plugin) {
                      const OwningPtr<ParameterCurrentValueGetter> getter = plugin.MakeCurrentValueGetter();
                      const OwningPtr<VectorPath2DQuery> query = getter->GetVectorPath2DQuery();
                      // Inside the lambda an ASSERT returns only from the lambda, so the body is
                      // skipped when there is no query.
                      ASSERT_TRUE(query);
                      body(*query);
                  }),
                  PF_Err_NONE)
            << mHost.LastMessage();
    }

    // Counts the host's releases under the path check-in name; each path read should add exactly
    // one.
    int CheckIns() const
    {
        const auto& releases = mAegp.Releases();
        return static_cast<int>(std::count(releases.begin(), releases.end(), "PF Path Query Suite 1.PF_CheckinPath"));
    }
};

TEST_F(VectorPath2DAETest, MasksReadAsPathsWithTheirShapeAndVertexKinds)
{
    WithQuery([](const VectorPath2DQuery& query) {
        // The two masks come back as two paths, in the project's order.
        ASSERT_EQ(query.GetPathCount(), 2);
        const OwningPtr<VectorPath2D> open = query.GetPath(0);
        EXPECT_TRUE(open->IsOpen());
        // Three vertices of an open path give two segments; the closed path below gets a third,
        // closing segment.
        EXPECT_EQ(open->GetSegmentCount(), 2);
        EXPECT_EQ(open->GetVertex(1).type, VectorPath2DVertex::Corner);
        EXPECT_THAT(open->GetVertex(1).pos, IsPoint(30.0f, 40.0f));

        const OwningPtr<VectorPath2D> closed = query.GetPath(1);
        EXPECT_FALSE(closed->IsOpen());
        EXPECT_EQ(closed->GetSegmentCount(), 3);
        // All-zero tangents make a corner; the second vertex's tangent, just over the threshold,
        // already counts as Bezier.
        EXPECT_EQ(closed->GetVertex(0).type, VectorPath2DVertex::Corner);
        EXPECT_EQ(closed->GetVertex(1).type, VectorPath2DVertex::Bezier);
        const VectorPath2DVertex curved = closed->GetVertex(2);
        EXPECT_EQ(curved.type, VectorPath2DVertex::Bezier);
        EXPECT_THAT(curved.tanIn, IsPoint(-5.0f, 0.0f));
    });
    // Two paths were read, so two check-ins.
    EXPECT_EQ(CheckIns(), 2);
}

TEST_F(VectorPath2DAETest, SegmentsAreSampledEvenlyAlongTheirLength)
{
    WithQuery([this](const VectorPath2DQuery& query) {
        const OwningPtr<VectorPath2D> path = query.GetPath(0);
        // Asking for zero samples must return nothing without preparing the segment.
        const int prepared = mAegp.HandedOut("segment preparation");
        EXPECT_THAT(path->SampleSegment(0, 0), IsEmpty());
        EXPECT_EQ(mAegp.HandedOut("segment preparation"), prepared);
        // One sample is the midpoint of (0, 0) to (30, 40); two are its ends; the second segment,
        // (30, 40) to (30, 0), is 40 long, so three samples are 20 apart.
        EXPECT_THAT(path->SampleSegment(0, 1), ElementsAre(IsPoint(15.0f, 20.0f)));
        EXPECT_THAT(path->SampleSegment(0, 2), ElementsAre(IsPoint(0.0f, 0.0f), IsPoint(30.0f, 40.0f)));
        EXPECT_THAT(path->SampleSegment(1, 3),
                    ElementsAre(IsPoint(30.0f, 40.0f), IsPoint(30.0f, 20.0f), IsPoint(30.0f, 0.0f)));
    });
}

TEST_F(VectorPath2DAETest, AHalfResolutionRenderDoublesEveryCoordinate)
{
    // A ratio of 1/2 on each axis: vertex (20, 20) becomes (40, 40), tangent -5 becomes -10, and
    // the first closed segment (10, 10) to (20, 10) becomes (20, 20) to (40, 20).
    mHost.InData().downsample_x = {1, 2};
    mHost.InData().downsample_y = {1, 2};
    WithQuery([](const VectorPath2DQuery& query) {
        const OwningPtr<VectorPath2D> path = query.GetPath(1);
        const VectorPath2DVertex vertex = path->GetVertex(2);
        EXPECT_THAT(vertex.pos, IsPoint(40.0f, 40.0f));
        EXPECT_THAT(vertex.tanIn, IsPoint(-10.0f, 0.0f));
        EXPECT_THAT(path->SampleSegment(0, 2), ElementsAre(IsPoint(20.0f, 20.0f), IsPoint(40.0f, 20.0f)));
    });
}

TEST_F(VectorPath2DAETest, ADownsampleFactorOfZeroIsAnError)
{
    // A zero numerator cannot be inverted, so reading the path throws.
    mHost.InData().downsample_y = {0, 1};
    WithQuery([](const VectorPath2DQuery& query) {
        // The exception is caught inside the body, so WithQuery still sees the plug-in call
        // succeed.
        try {
            query.GetPath(0);
            ADD_FAILURE() << "The path was read";
        } catch (const Exception& exception) {
            EXPECT_THAT(exception.what(), HasSubstr("cannot scale a mask path"));
        }
    });
    // The failed read leaves no check-in recorded.
    EXPECT_EQ(CheckIns(), 0);
}

TEST_F(VectorPath2DAETest, ALayerWithoutMasksHasNoPaths)
{
    // With no masks the query exists but reports zero paths.
    mAegp.GetProject().MaskPaths().clear();
    WithQuery([](const VectorPath2DQuery& query) { EXPECT_EQ(query.GetPathCount(), 0); });
}

TEST_F(VectorPath2DAETest, TheTemporalGetterReadsAtItsTime)
{
    // The temporal getter takes its time as an argument instead of the host's current time.
    ASSERT_EQ(WithParams([](ParamsPlugin& plugin) {
                  const OwningPtr<ParameterTemporalValueGetter> getter = plugin.MakeTemporalValueGetter();
                  const OwningPtr<VectorPath2DQuery> query = getter->GetVectorPath2DQuery({48, 1, 24});
                  EXPECT_EQ(query->GetPath(0)->GetSegmentCount(), 2);
              }),
              PF_Err_NONE)
        << mHost.LastMessage();
    // One path read, one check-in.
    EXPECT_EQ(CheckIns(), 1);
}

} // namespace
} // namespace ko::test
