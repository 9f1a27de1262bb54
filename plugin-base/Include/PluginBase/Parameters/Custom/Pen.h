#pragma once

#include <PluginBase/Parameters/Custom/GraphicsTypes.h>

namespace ko::ui {

// Made by Graphics::MakePen; a drawing back end keeps its native pen in a derived class.
class Pen {
public:
    Pen(const Color& color, float thickness)
        : mColor(color)
        , mThickness(thickness)
    {
    }
    virtual ~Pen() = default;

    const Color& GetColor() const { return mColor; }
    float GetThickness() const { return mThickness; }

private:
    Color mColor;
    float mThickness;
};

} // namespace ko::ui
