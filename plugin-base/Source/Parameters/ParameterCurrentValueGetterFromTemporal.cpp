/*
 * Turns a getter of values over time into a current-value getter. It fixes one time and forwards
 * every Do* read, and the vector path query, to the temporal getter at that time. The time is
 * taken from GetCurrentTime once, at construction, so all reads through one object use the same
 * time.
 */
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>

#include <PluginBase/Exception.h>

#include <utility>

namespace ko {

// Owning form: the getter is moved in and held for this object's whole life. A null getter throws
// before any read can happen.
ParameterCurrentValueGetterFromTemporal::ParameterCurrentValueGetterFromTemporal(
    const ParametersManagerBase& manager, const SpatialValues& spatialValues,
    OwningPtr<ParameterTemporalValueGetter> getter)
    : ParameterCurrentValueGetter(manager, spatialValues)
    , mOwnedGetter(std::move(getter))
    , mGetter(mOwnedGetter.get())
    , mTime(GetCurrentTime())
{
    if (!mGetter) {
        KO_FAIL("No temporal value getter to read from");
    }
}

// Borrowing form: nothing is owned, so the referenced getter must outlive this object.
ParameterCurrentValueGetterFromTemporal::ParameterCurrentValueGetterFromTemporal(
    const ParametersManagerBase& manager, const SpatialValues& spatialValues,
    const ParameterTemporalValueGetter& getter)
    : ParameterCurrentValueGetter(manager, spatialValues)
    , mGetter(&getter)
    , mTime(GetCurrentTime())
{
}

// Unlike the base class, this passes on whatever query the temporal getter offers at the fixed
// time.
OwningPtr<VectorPath2DQuery> ParameterCurrentValueGetterFromTemporal::GetVectorPath2DQuery() const
{
    return mGetter->GetVectorPath2DQuery(mTime);
}

int32_t ParameterCurrentValueGetterFromTemporal::DoGetInt(const ParameterDescription& description) const
{
    return mGetter->DoGetInt(description, mTime);
}

double ParameterCurrentValueGetterFromTemporal::DoGetDouble(const ParameterDescription& description) const
{
    return mGetter->DoGetDouble(description, mTime);
}

glm::vec2 ParameterCurrentValueGetterFromTemporal::DoGetVec2(const ParameterDescription& description) const
{
    return mGetter->DoGetVec2(description, mTime);
}

glm::vec3 ParameterCurrentValueGetterFromTemporal::DoGetVec3(const ParameterDescription& description) const
{
    return mGetter->DoGetVec3(description, mTime);
}

bool ParameterCurrentValueGetterFromTemporal::DoGetBool(const ParameterDescription& description) const
{
    return mGetter->DoGetBool(description, mTime);
}

std::filesystem::path ParameterCurrentValueGetterFromTemporal::DoGetFilePath(const ParameterDescription& description,
                                                                             bool reportErrors) const
{
    return mGetter->DoGetFilePath(description, mTime, reportErrors);
}

std::vector<std::filesystem::path>
ParameterCurrentValueGetterFromTemporal::DoGetFilePaths(const ParameterDescription& description,
                                                        bool reportErrors) const
{
    // This forwards the call instead of using the base class's single-path version, so the
    // temporal getter decides how several paths are read.
    return mGetter->DoGetFilePaths(description, mTime, reportErrors);
}

std::filesystem::path
ParameterCurrentValueGetterFromTemporal::DoGetClipFilePath(const ParameterDescription& description) const
{
    return mGetter->DoGetClipFilePath(description, mTime);
}

bool ParameterCurrentValueGetterFromTemporal::DoHasClip(const ParameterDescription& description) const
{
    return mGetter->DoHasClip(description, mTime);
}

int32_t ParameterCurrentValueGetterFromTemporal::DoGetPopup(const ParameterDescription& description) const
{
    return mGetter->DoGetPopup(description, mTime);
}

std::string ParameterCurrentValueGetterFromTemporal::DoGetCustom(const ParameterDescription& description) const
{
    return mGetter->DoGetCustom(description, mTime);
}

} // namespace ko
