#pragma once

#include <PluginBase/Misc/FNV1a.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>

#include <optional>
#include <unordered_map>

namespace ko {

// Answers every read from the defaults of the parameter description, keyed by position, with
// neutral spatial values. The values are kept as the description states them (percent sliders in
// percent, angles in degrees); reads of DisplayPercent numbers are divided by 100. A position
// without a default of the asked kind answers zero, false or empty.
class ParameterDefaultValueGetter : public ParameterCurrentValueGetter {
public:
    explicit ParameterDefaultValueGetter(const ParametersManagerBase& manager);

    void SetInt(int32_t position, int32_t value);
    void SetDouble(int32_t position, double value);
    void SetBool(int32_t position, bool value);
    void SetVec2(int32_t position, const glm::vec2& value);
    void SetVec3(int32_t position, const glm::vec3& value);
    void SetPopup(int32_t position, int32_t item);
    void SetCustom(int32_t position, const std::string& json);

    int32_t DoGetInt(const ParameterDescription& description) const override;
    // A sub-description of a Point3 or Angle3D answers its component of the parent's default.
    double DoGetDouble(const ParameterDescription& description) const override;
    // The xy sub-description of a Point3 answers the parent's x and y.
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

    // A default converted to the units value getters and setters use: angles from degrees to radians.
    static double ToValueUnits(const ParameterDescription& description, double value);
    static glm::vec3 ToValueUnits(const ParameterDescription& description, const glm::vec3& value);

private:
    template <typename Value> using Map = std::unordered_map<int32_t, Value, FNV1aHash>;

    std::optional<double> FindComponentOfParent(const ParameterDescription& description) const;

    Map<int32_t> mInts;
    Map<double> mDoubles;
    Map<bool> mBools;
    Map<glm::vec2> mVec2s;
    Map<glm::vec3> mVec3s;
    Map<int32_t> mPopups;
    Map<std::string> mCustoms;
};

} // namespace ko
