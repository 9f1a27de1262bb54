#pragma once

#include <PluginBase/Parameters/Custom/GraphicsTypes.h>

namespace ko::ui {

// An outline built point by point; it need not be closed to be filled.
class Polygon {
public:
    virtual ~Polygon() = default;
    virtual void AddPoint(const Point& point) = 0;
    virtual void Close() = 0;
};

} // namespace ko::ui
