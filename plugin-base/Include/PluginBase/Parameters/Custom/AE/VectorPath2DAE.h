#pragma once

#include <PluginBase/AE/AEGP/Path.h>
#include <PluginBase/AE/AEGP/PathQuery.h>
#include <PluginBase/HostCall.h>
#include <PluginBase/Parameters/Custom/VectorPath2D.h>
#include <PluginBase/Parameters/Custom/VectorPath2DQuery.h>

#include <memory>

namespace ko {

namespace AEGP {
class Suites;
}

// One mask path of the effect's layer, checked out from the host until this object is destroyed;
// it must go before the host call that made it ends. Coordinates are at full resolution: the
// host's are divided by the render's downsample factors.
class VectorPath2DAE : public VectorPath2D {
public:
    VectorPath2DAE(std::shared_ptr<AEGP::Suites> suites, AEGP::Path path, float scaleX, float scaleY);

    bool IsOpen() const override;
    int32_t GetSegmentCount() const override;
    // The host's vertex; bezier when either tangent is longer than 1e-5.
    VectorPath2DVertex GetVertex(int32_t index) const override;
    // count points evenly spaced along the segment's length, from its start to its end; count 1 gives
    // the point halfway along.
    std::vector<glm::vec2> SampleSegment(int32_t segment, int32_t count) const override;

private:
    glm::vec2 Scale(double x, double y) const;

    float mScaleX;
    float mScaleY;
    std::shared_ptr<AEGP::Suites> mSuites;
    mutable AEGP::Path mPath;
};

// The mask paths of the effect's layer at one time.
class VectorPath2DQueryAE : public VectorPath2DQuery {
public:
    // Reaches the host through the current call's suites; the query and its paths belong to the
    // call.
    explicit VectorPath2DQueryAE(const Time& time);

    int32_t GetPathCount() const override;
    // Checks the mask out at the query's time, scaled by the current call's downsample factors;
    // throws ko::Exception (512) when a factor is 0.
    OwningPtr<VectorPath2D> GetPath(int32_t index) const override;

private:
    std::shared_ptr<AEGP::Suites> mSuites;
    mutable AEGP::PathQuery mQuery;
    Time mTime;
};

} // namespace ko
