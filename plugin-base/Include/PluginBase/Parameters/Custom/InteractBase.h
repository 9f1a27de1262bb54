#pragma once

namespace ko {

// An on-screen control bound to one parameter position. The parameter framework only makes these
// through the controls' factories and hands them on.
class InteractBase {
public:
    virtual ~InteractBase() = default;
};

} // namespace ko
