/*
 * Wraps a host mask path so that its vertices and sampled points come out as the plugin's own path
 * types. VectorPath2DQueryAE builds the suites and the effect's path query once. Each GetPath call
 * reads the render's downsample factors, fetches the path at the stored time and hands both to a
 * new VectorPath2DAE. That object shares ownership of the suites with the query, so the suites
 * stay alive as long as any returned path does. Every coordinate a path returns passes through
 * Scale.
 */
#include <PluginBase/Parameters/Custom/AE/VectorPath2DAE.h>

#include <PluginBase/AE/AEGP/Effect.h>
#include <PluginBase/AE/AEGP/PathSegment.h>
#include <PluginBase/AE/AEGP/Suites.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/HostValueConversions.h>

#include <glm/geometric.hpp>

namespace ko {
namespace {

// Tangent length, measured after scaling, at or below which a tangent counts as absent; a vertex
// whose two tangents are both this short is a corner.
constexpr float kTangentEpsilon = 1e-5f;

float DownsampleFactor(const PF_RationalScale& scale, const char* axis)
{
    // A zero numerator would give a factor of zero that Scale then divides by, and a zero
    // denominator would divide by zero here, so both fail before any path is built.
    if (scale.num == 0 || scale.den == 0) {
        KO_FAIL("The render's {} downsample factor {}/{} cannot scale a mask path", axis, scale.num, scale.den);
    }
    return static_cast<float>(scale.num) / static_cast<float>(scale.den);
}

// Lets the query member be built in the constructor's initializer list from the suites created
// just before it.
AEGP::PathQuery EffectPathQuery(AEGP::Suites& suites)
{
    return suites.GetEffect().GetPathQuery();
}

} // namespace

VectorPath2DAE::VectorPath2DAE(std::shared_ptr<AEGP::Suites> suites, AEGP::Path path, float scaleX, float scaleY)
    : mScaleX(scaleX)
    , mScaleY(scaleY)
    , mSuites(std::move(suites))
    , mPath(std::move(path))
{
}

glm::vec2 VectorPath2DAE::Scale(double x, double y) const
{
    // Divides each host coordinate by its axis's downsample factor: at a factor of 1/2 a host x of
    // 10 becomes 20. Tangents go through the same division because they are offsets on the same
    // axes.
    return {ToHostFloat(x / mScaleX), ToHostFloat(y / mScaleY)};
}

bool VectorPath2DAE::IsOpen() const
{
    return mPath.IsOpen();
}

int32_t VectorPath2DAE::GetSegmentCount() const
{
    return mPath.GetNumSegments();
}

VectorPath2DVertex VectorPath2DAE::GetVertex(int32_t index) const
{
    const PF_PathVertex host = mPath.GetVertexInfo(index);
    VectorPath2DVertex vertex;
    vertex.pos = Scale(host.x, host.y);
    vertex.tanIn = Scale(host.tan_in_x, host.tan_in_y);
    vertex.tanOut = Scale(host.tan_out_x, host.tan_out_y);
    // The corner test uses the scaled tangents, so it is independent of how far the render is
    // downsampled only up to that scaling.
    const bool curved = glm::length(vertex.tanIn) > kTangentEpsilon || glm::length(vertex.tanOut) > kTangentEpsilon;
    vertex.type = curved ? VectorPath2DVertex::Bezier : VectorPath2DVertex::Corner;
    return vertex;
}

std::vector<glm::vec2> VectorPath2DAE::SampleSegment(int32_t segment, int32_t count) const
{
    // Zero or negative counts return an empty list before the host segment is prepared.
    if (count <= 0) {
        return {};
    }
    AEGP::PathSegment prepared = mPath.GetSegment(segment, count);
    const double length = prepared.GetLength();
    std::vector<glm::vec2> points;
    points.reserve(static_cast<std::size_t>(count));
    // A single point cannot cover both ends of the segment, so it is placed at the arc-length
    // midpoint.
    if (count == 1) {
        const AEGP::PathPoint middle = prepared.EvalAtLength(length / 2.0);
        points.push_back(Scale(middle.x, middle.y));
        return points;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Points are spaced evenly by arc length with both ends included: count 3 on a segment of
        // length 10 evaluates at lengths 0, 5 and 10.
        const AEGP::PathPoint point = prepared.EvalAtLength(i * length / (count - 1));
        points.push_back(Scale(point.x, point.y));
    }
    return points;
}

// mQuery's initializer dereferences mSuites, so mSuites has to be declared before mQuery for it to
// be built first.
VectorPath2DQueryAE::VectorPath2DQueryAE(const Time& time)
    : mSuites(std::make_shared<AEGP::Suites>())
    , mQuery(EffectPathQuery(*mSuites))
    , mTime(time)
{
}

int32_t VectorPath2DQueryAE::GetPathCount() const
{
    return mQuery.GetNumPaths();
}

OwningPtr<VectorPath2D> VectorPath2DQueryAE::GetPath(int32_t index) const
{
    // The downsample factors are read on every call rather than stored, so each path is scaled for
    // the render it is fetched in.
    const PF_InData* inData = InData();
    const float scaleX = DownsampleFactor(inData->downsample_x, "horizontal");
    const float scaleY = DownsampleFactor(inData->downsample_y, "vertical");
    AEGP::Path path = mQuery.GetPath(index, mTime.mTime, mTime.mTimeStep, mTime.mTimeScale);
    // The path receives the query's shared suites, keeping them alive for as long as the path
    // exists.
    return MakeOwningAs<VectorPath2D, VectorPath2DAE>(mSuites, std::move(path), scaleX, scaleY);
}

} // namespace ko
