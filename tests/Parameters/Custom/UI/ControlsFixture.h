#pragma once

#include "Parameters/Custom/UI/UIHostFixture.h"
#include "Parameters/ParameterFakes.h"

#include <PluginBase/Parameters/Custom/Graphics.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace ko::test {

// The editing controls in the host stand-in's windows, over a store of parameter values: events go
// through EffectMain to the controls with getters that read the store and setters that write it,
// and so does the plug-in's colour picker. Values are keyed by unique ID, which the tests make
// equal to the position plus 1.
class ControlsFixture : public UIHostFixture {
protected:
    ControlsFixture(const std::vector<nlohmann::json>& parameters, HostApplication host);

    void TearDown() override;

    // An effect-panel window of width x height whose events land on the control area of the
    // parameter at position.
    PF_ContextH OpenPanel(int32_t position, const PF_Rect& area, int width, int height);
    // A composition window showing layer point p at p x zoom + pan.
    PF_ContextH OpenComposition(int width, int height, double zoom = 1.0, double panX = 0.0, double panY = 0.0);
    // Clears the window to the panel background and draws it again.
    void Redraw(PF_ContextH context);

    // The stored JSON text of the custom parameter at position.
    const std::string& Stored(int32_t position);
    void Store(int32_t position, const std::string& json);
    // The standard colour as the stand-in answers it to the drawing layer.
    ui::Color StandardColor(int32_t index);

    TestManager mParameters;
    RecordingGetter mStore{mParameters};
    StoringSetter mSetter{mParameters, mStore};
    std::vector<PF_ContextH> mOpen;
};

// An expected picture, drawn into a canvas the way the stand-in's Drawbot suites rasterise.
class Painter {
public:
    explicit Painter(host::Canvas& canvas)
        : mCairo(canvas.Cairo())
    {
    }

    void FillRect(const ui::Rect& rect, const ui::Color& color);
    void StrokeRect(const ui::Rect& rect, const ui::Color& color, float width);
    // An open strip, or a closed outline.
    void Stroke(const std::vector<ui::Point>& points, const ui::Color& color, float width, bool closed = false);
    // A closed polygon, filled even-odd.
    void Fill(const std::vector<ui::Point>& points, const ui::Color& color);
    // One opaque colour per whole column of the rectangle, as 8-bit channels.
    void FillColumns(const ui::Rect& rect, const std::vector<ui::Color>& colors);

private:
    void Path(const std::vector<ui::Point>& points, bool closed);
    void Source(const ui::Color& color);

    cairo_t* mCairo;
};

} // namespace ko::test
