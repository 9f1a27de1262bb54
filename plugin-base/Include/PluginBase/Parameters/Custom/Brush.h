#pragma once

#include <PluginBase/Parameters/Custom/GraphicsTypes.h>

namespace ko::ui {

// Made by Graphics::MakeBrush; a drawing back end keeps its native brush in a derived class.
class Brush {
public:
    explicit Brush(const Color& color)
        : mColor(color)
    {
    }
    virtual ~Brush() = default;

    const Color& GetColor() const { return mColor; }

private:
    Color mColor;
};

} // namespace ko::ui
