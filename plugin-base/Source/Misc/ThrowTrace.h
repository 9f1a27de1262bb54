#pragma once

#include <boost/stacktrace/stacktrace.hpp>

#include <optional>

namespace ko {

// The stack recorded on this thread at the latest throw inside a ThrowTraceScope.
const std::optional<boost::stacktrace::stacktrace>& GetRecordedThrowTrace() noexcept;

} // namespace ko
