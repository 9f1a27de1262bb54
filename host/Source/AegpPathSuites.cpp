// The mask-path suites over the effect layer's mask paths: cubic segments between vertices, measured
// by dense sampling.

#include "AegpThunks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace host {
namespace {

using Record = AegpThunks::Record;

// Only handles of path check-outs give a path; anything else is reported by Find and gives null.
const MaskPath* FindPath(PF_PathOutlinePtr path, const char* operation)
{
    const Record* record = AegpThunks::Find(path, "path check-out", operation);
    return record ? record->mPath : nullptr;
}

std::size_t SegmentCount(const MaskPath& path)
{
    // With no vertices there are no segments, open or closed.
    if (path.mVertices.empty()) {
        return 0;
    }
    // A closed path gets a closing segment back to its first vertex: 4 vertices give 4 segments
    // closed and 3 open.
    return path.mOpen ? path.mVertices.size() - 1 : path.mVertices.size();
}

// The segment's two ends, or false for a segment the path does not have.
bool SegmentEnds(const MaskPath& path, A_long segment, PF_PathVertex& from, PF_PathVertex& to)
{
    if (segment < 0 || static_cast<std::size_t>(segment) >= SegmentCount(path)) {
        return false;
    }
    from = path.mVertices[static_cast<std::size_t>(segment)];
    // The modulo gives the closing segment of a closed path: segment 3 of 4 vertices runs from
    // vertex 3 to vertex 0.
    to = path.mVertices[(static_cast<std::size_t>(segment) + 1) % path.mVertices.size()];
    return true;
}

PF_Err NumPaths(PF_ProgPtr, A_long* numPaths)
{
    if (const PF_Err failure = AegpThunks::Fault("PF Path Query Suite.PF_NumPaths")) {
        return failure;
    }
    *numPaths = static_cast<A_long>(AegpThunks::GetProject().MaskPaths().size());
    return 0;
}

PF_Err PathInfo(PF_ProgPtr, A_long index, PF_PathID* pathId)
{
    if (const PF_Err failure = AegpThunks::Fault("PF Path Query Suite.PF_PathInfo")) {
        return failure;
    }
    const auto& paths = AegpThunks::GetProject().MaskPaths();
    if (index < 0 || static_cast<std::size_t>(index) >= paths.size()) {
        // Indices count the project's paths in order; out of range is an index error, not a
        // callback error.
        return PF_Err_INVALID_INDEX;
    }
    *pathId = paths[static_cast<std::size_t>(index)].mId;
    return 0;
}

PF_Err CheckoutPath(PF_ProgPtr, PF_PathID pathId, A_long, A_long, A_u_long, PF_PathOutlinePtr* path)
{
    if (const PF_Err failure = AegpThunks::Fault("PF Path Query Suite.PF_CheckoutPath")) {
        return failure;
    }
    const auto& paths = AegpThunks::GetProject().MaskPaths();
    // Paths are found by id, not by position.
    const auto found =
        std::find_if(paths.begin(), paths.end(), [pathId](const MaskPath& path) { return path.mId == pathId; });
    if (found == paths.end()) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    Record& record = AegpThunks::Make("path check-out");
    // The check-out points at the project's own path, not a copy.
    record.mPath = &*found;
    *path = static_cast<PF_PathOutlinePtr>(record.mHandle);
    return 0;
}

PF_Err CheckinPath(PF_ProgPtr, PF_PathID, PF_Boolean, PF_PathOutlinePtr path)
{
    const PF_Err failure = AegpThunks::Fault("PF Path Query Suite.PF_CheckinPath");
    // The check-out is released whether or not a fault is injected; the fault is still returned.
    AegpThunks::Release(path, "path check-out", "Check-in", "PF Path Query Suite 1.PF_CheckinPath");
    return failure;
}

const PF_PathQuerySuite kPathQuerySuite{kGuarded<&NumPaths>, kGuarded<&PathInfo>, kGuarded<&CheckoutPath>, kGuarded<&CheckinPath>};

PF_Err PathIsOpen(PF_ProgPtr, PF_PathOutlinePtr path, PF_Boolean* open)
{
    if (const PF_Err failure = AegpThunks::Fault("PF Path Data Suite.PF_PathIsOpen")) {
        return failure;
    }
    const MaskPath* found = FindPath(path, "Ask whether open");
    if (!found) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *open = found->mOpen ? 1 : 0;
    return 0;
}

PF_Err PathNumSegments(PF_ProgPtr, PF_PathOutlinePtr path, A_long* numSegments)
{
    if (const PF_Err failure = AegpThunks::Fault("PF Path Data Suite.PF_PathNumSegments")) {
        return failure;
    }
    const MaskPath* found = FindPath(path, "Count segments");
    if (!found) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *numSegments = static_cast<A_long>(SegmentCount(*found));
    return 0;
}

PF_Err PathVertexInfo(PF_ProgPtr, PF_PathOutlinePtr path, A_long which, PF_PathVertex* vertex)
{
    if (const PF_Err failure = AegpThunks::Fault("PF Path Data Suite.PF_PathVertexInfo")) {
        return failure;
    }
    const MaskPath* found = FindPath(path, "Read a vertex");
    if (!found) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Vertex indices run over all vertices, not over segments.
    if (which < 0 || static_cast<std::size_t>(which) >= found->mVertices.size()) {
        return PF_Err_INVALID_INDEX;
    }
    *vertex = found->mVertices[static_cast<std::size_t>(which)];
    return 0;
}

PF_Err PathPrepareSegLength(PF_ProgPtr, PF_PathOutlinePtr path, A_long which, A_long, PF_PathSegPrepPtr* prep)
{
    if (const PF_Err failure = AegpThunks::Fault("PF Path Data Suite.PF_PathPrepareSegLength")) {
        return failure;
    }
    const MaskPath* found = FindPath(path, "Prepare a segment");
    PF_PathVertex from{};
    PF_PathVertex to{};
    // A segment the path lacks is refused before any preparation is made.
    if (!found || !SegmentEnds(*found, which, from, to)) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    Record& record = AegpThunks::Make("segment preparation");
    record.mPath = found;
    // The segment is kept so later calls can insist on the same one.
    record.mSegment = which;
    *prep = static_cast<PF_PathSegPrepPtr>(record.mHandle);
    return 0;
}

// Points along a segment at even steps of its curve parameter, with the length up to each.
constexpr std::size_t kSamples = 512;

// A point of the sampled curve and the polyline length from the segment's start to it.
struct Sample {
    double x = 0.0;
    double y = 0.0;
    double length = 0.0;
};

using SampledSegment = std::array<Sample, kSamples + 1>;

// The cubic from one vertex to the next: its control points lie at the vertices' outgoing and
// incoming tangents.
SampledSegment SampleSegment(const PF_PathVertex& from, const PF_PathVertex& to)
{
    // Tangents are offsets from their vertex, so the inner control points are vertex plus tangent.
    const double x[4] = {from.x, from.x + from.tan_out_x, to.x + to.tan_in_x, to.x};
    const double y[4] = {from.y, from.y + from.tan_out_y, to.y + to.tan_in_y, to.y};
    SampledSegment samples;
    for (std::size_t i = 0; i <= kSamples; ++i) {
        // 513 points at t = 0, 1/512, up to 1.
        const double t = double(i) / kSamples;
        const double u = 1.0 - t;
        // Cubic Bernstein weights; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        const double w[4] = {u * u * u, 3.0 * u * u * t, 3.0 * u * t * t, t * t * t};
        Sample& sample = samples[i];
        sample.x = w[0] * x[0] + w[1] * x[1] + w[2] * x[2] + w[3] * x[3];
        sample.y = w[0] * y[0] + w[1] * y[1] + w[2] * y[2] + w[3] * y[3];
        if (i > 0) {
            const Sample& before = samples[i - 1];
            // Length is the sum of straight steps between samples, so it approximates the curve's
            // length from below.
            sample.length = before.length + std::hypot(sample.x - before.x, sample.y - before.y);
        }
    }
    return samples;
}

// The point at length along the sampled segment, clamped to its ends.
void PointAtLength(const SampledSegment& samples, double length, PF_FpLong* x, PF_FpLong* y)
{
    // The search starts at the second sample so a previous sample always exists; it finds the
    // first sample whose length reaches the one asked for.
    const auto after = std::lower_bound(samples.begin() + 1, samples.end(), length,
                                        [](const Sample& sample, double value) { return sample.length < value; });
    // A length past the segment's end gives its last point.
    if (after == samples.end()) {
        *x = samples.back().x;
        *y = samples.back().y;
        return;
    }
    const Sample& before = *std::prev(after);
    const double span = after->length - before.length;
    // A negative length clamps to the start; two samples at the same point have no span and give
    // the earlier one.
    const double f = span > 0.0 ? std::clamp((length - before.length) / span, 0.0, 1.0) : 0.0;
    *x = before.x + (after->x - before.x) * f;
    *y = before.y + (after->y - before.y) * f;
}

// The segment a preparation was made for, with its ends.
bool PreparedSegment(PF_PathSegPrepPtr* prep, A_long which, PF_PathVertex& from, PF_PathVertex& to)
{
    const Record* record = AegpThunks::Find(*prep, "segment preparation", "Use a segment");
    // The preparation must be for the same segment index, and that segment is checked again
    // against the path.
    return record && record->mSegment == which && SegmentEnds(*record->mPath, which, from, to);
}

PF_Err PathGetSegLength(PF_ProgPtr, PF_PathOutlinePtr, A_long which, PF_PathSegPrepPtr* prep, PF_FpLong* length)
{
    if (const PF_Err failure = AegpThunks::Fault("PF Path Data Suite.PF_PathGetSegLength")) {
        return failure;
    }
    PF_PathVertex from{};
    PF_PathVertex to{};
    if (!PreparedSegment(prep, which, from, to)) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *length = SampleSegment(from, to).back().length;
    return 0;
}

PF_Err PathEvalSegLength(PF_ProgPtr, PF_PathOutlinePtr, PF_PathSegPrepPtr* prep, A_long which, PF_FpLong length,
                         PF_FpLong* x, PF_FpLong* y)
{
    if (const PF_Err failure = AegpThunks::Fault("PF Path Data Suite.PF_PathEvalSegLength")) {
        return failure;
    }
    PF_PathVertex from{};
    PF_PathVertex to{};
    if (!PreparedSegment(prep, which, from, to)) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The point is interpolated between the two samples around the length, as traced in
    // PointAtLength.
    PointAtLength(SampleSegment(from, to), length, x, y);
    return 0;
}

PF_Err PathCleanupSegLength(PF_ProgPtr, PF_PathOutlinePtr, A_long, PF_PathSegPrepPtr* prep)
{
    const PF_Err failure = AegpThunks::Fault("PF Path Data Suite.PF_PathCleanupSegLength");
    // The preparation is released and cleared even when a fault is injected, so the caller cannot
    // pass it on again.
    AegpThunks::Release(*prep, "segment preparation", "Clean-up", "PF Path Data Suite 1.PF_PathCleanupSegLength");
    *prep = nullptr;
    return failure;
}

const PF_PathDataSuite kPathDataSuite{kGuarded<&PathIsOpen>,        kGuarded<&PathNumSegments>,   kGuarded<&PathVertexInfo>,
                                      kGuarded<&PathPrepareSegLength>, kGuarded<&PathGetSegLength>, kGuarded<&PathEvalSegLength>,
                                      kGuarded<&PathCleanupSegLength>};

} // namespace

void AddPathSuites(EffectHost& host)
{
    // Registers both path suites on the effect host; the AEGP host constructor calls it.
    host.AddSuite(kPFPathQuerySuite1, &kPathQuerySuite);
    host.AddSuite(kPFPathDataSuite1, &kPathDataSuite);
}

} // namespace host
