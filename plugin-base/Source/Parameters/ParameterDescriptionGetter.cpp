/*
 * Gives positional access to the manager's parameter descriptions and to its default value getter.
 * The getter keeps only the manager's address, so the manager must outlive it.
 */
#include <PluginBase/Parameters/ParameterDescriptionGetter.h>

#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include "Parameters/StandardErrors.h"

namespace ko {

ParameterDescriptionGetter::ParameterDescriptionGetter(const ParametersManagerBase& manager)
    : mManager(&manager)
{
}

const ParameterDescription& ParameterDescriptionGetter::GetDescription(int32_t position) const
{
    const auto& descriptions = mManager->GetDescriptions();
    // Negative positions and positions past the end both throw through
    // ThrowInvalidVectorSubscript, before any element is read.
    if (position < 0 || static_cast<std::size_t>(position) >= descriptions.size()) {
        ThrowInvalidVectorSubscript();
    }
    return descriptions[static_cast<std::size_t>(position)];
}

// The expected value type is not checked; this overload answers exactly like the positional one.
const ParameterDescription& ParameterDescriptionGetter::GetDescription(int32_t position,
                                                                       ParameterValueType /*expected*/) const
{
    return GetDescription(position);
}

const ParameterDefaultValueGetter& ParameterDescriptionGetter::GetDefaults() const
{
    return mManager->GetDefaultValueGetter();
}

} // namespace ko
