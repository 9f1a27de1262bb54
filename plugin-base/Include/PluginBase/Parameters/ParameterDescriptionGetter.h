#pragma once

#include <PluginBase/Parameters/ParameterTypes.h>

#include <cstdint>

namespace ko {

class ParameterDescription;
class ParameterDefaultValueGetter;
class ParametersManagerBase;

// Common base of everything that reads or writes parameters by position: reaches the manager's
// descriptions.
class ParameterDescriptionGetter {
public:
    // manager must outlive this object.
    explicit ParameterDescriptionGetter(const ParametersManagerBase& manager);

    // The description at position; throws std::out_of_range for a position outside the list.
    const ParameterDescription& GetDescription(int32_t position) const;
    // The same; the expected value type documents the caller's intent and is not compared.
    const ParameterDescription& GetDescription(int32_t position, ParameterValueType expected) const;

    const ParametersManagerBase& GetManager() const { return *mManager; }

protected:
    const ParameterDefaultValueGetter& GetDefaults() const;

private:
    const ParametersManagerBase* mManager;
};

} // namespace ko
