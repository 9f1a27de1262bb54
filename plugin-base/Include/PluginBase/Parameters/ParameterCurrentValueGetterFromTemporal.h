/*
 * Adapts a time-indexed getter to the current-value interface: each Do read answers from the
 * temporal getter at one time, the time of the host call that made this object, so a set of reads
 * through one object all see the same moment. The constructor chosen decides whether the getter is
 * owned or only borrowed.
 */
#pragma once

#include <PluginBase/HostCall.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>

namespace ko {

// Reads a temporal getter at the time of the host call that made this object.
class ParameterCurrentValueGetterFromTemporal : public ParameterCurrentValueGetter {
public:
    // Takes ownership of getter.
    ParameterCurrentValueGetterFromTemporal(const ParametersManagerBase& manager, const SpatialValues& spatialValues,
                                            OwningPtr<ParameterTemporalValueGetter> getter);
    // Borrows getter, which must outlive this object.
    ParameterCurrentValueGetterFromTemporal(const ParametersManagerBase& manager, const SpatialValues& spatialValues,
                                            const ParameterTemporalValueGetter& getter);

    OwningPtr<VectorPath2DQuery> GetVectorPath2DQuery() const override;
    int32_t DoGetInt(const ParameterDescription& description) const override;
    double DoGetDouble(const ParameterDescription& description) const override;
    glm::vec2 DoGetVec2(const ParameterDescription& description) const override;
    glm::vec3 DoGetVec3(const ParameterDescription& description) const override;
    bool DoGetBool(const ParameterDescription& description) const override;
    std::filesystem::path DoGetFilePath(const ParameterDescription& description, bool reportErrors) const override;
    std::vector<std::filesystem::path> DoGetFilePaths(const ParameterDescription& description,
                                                      bool reportErrors) const override;
    std::filesystem::path DoGetClipFilePath(const ParameterDescription& description) const override;
    bool DoHasClip(const ParameterDescription& description) const override;
    int32_t DoGetPopup(const ParameterDescription& description) const override;
    std::string DoGetCustom(const ParameterDescription& description) const override;

    const Time& GetTime() const { return mTime; }

private:
    // Holds the getter only when the owning constructor made this object, keeping it alive as long
    // as this object.
    OwningPtr<ParameterTemporalValueGetter> mOwnedGetter;
    // The getter the reads go through, whether owned or borrowed; with the borrowing constructor
    // its lifetime rests on the caller.
    const ParameterTemporalValueGetter* mGetter;
    // Fixed at construction; reads made later still use this time.
    Time mTime;
};

} // namespace ko
