/*
 * Provides one constant JSON parameter description, as text, for value readers to load. The string
 * is the whole description: an object whose only key, "parameters", lists the controls in the
 * order given. Each control has a control kind, a unique ID, a full name, a hint and a script
 * name. Compound controls (Angle3D and Point3) carry their parts as nested controls instead of
 * separate list entries.
 */
#pragma once

// A description with a parameter of every value type, for the readers of values: unique IDs 1 to
// 27, an integer slider from -5 to 40, a percent slider from -50 % to 300 %, a popup of three items,
// a custom parameter of each type, an Angle3D (19, its angles 20 to 22) and a 3-D point (23, its
// parts 24 to 27, whose sliders range from -10 to 10, from 0 % to 250 % and from 0.7 to the largest
// float as usually written, a rounding above it), and a percent slider of x coordinates (28).
namespace fuzz {

// Positions in the list are not unique IDs. The Open and Reset buttons sit at zero-based positions
// 10 and 11, which are the values of the file path's openButtonIndex and resetButtonIndex, while
// their unique IDs are 11 and 12. Defaults given lie inside both ranges: 3 for the count (valid -5
// to 40, shown 0 to 20) and index 1 of the popup's three items. The Point3 part sliders give no
// default. Every custom parameter sets its index fields to -1 and starts from an empty value.
// GroupBegin and GroupEnd bracket the four controls with IDs 4 to 7.
inline constexpr const char* kEveryValueTypeDescription = R"({"parameters": [
  {"control": "SourceClip", "uniqueID": 1, "fullName": "Source", "hint": "", "scriptName": "source"},
  {"control": "IntSlider", "uniqueID": 2, "fullName": "Count", "hint": "", "scriptName": "count",
   "validMin": {"value": -5}, "validMax": {"value": 40}, "displayMin": {"value": 0}, "displayMax": {"value": 20},
   "default": {"value": 3}},
  {"control": "GroupBegin", "uniqueID": 3, "fullName": "Group", "hint": "", "scriptName": "group"},
  {"control": "FloatSlider", "uniqueID": 4, "fullName": "Amount", "hint": "", "scriptName": "amount",
   "flags": ["DisplayPercent"], "validMin": {"value": -50}, "validMax": {"value": 300}, "displayMin": {"value": 0},
   "displayMax": {"value": 100}, "default": {"value": 50}},
  {"control": "Point2", "uniqueID": 5, "fullName": "Centre", "hint": "", "scriptName": "centre"},
  {"control": "Color", "uniqueID": 6, "fullName": "Tint", "hint": "", "scriptName": "tint"},
  {"control": "Checkbox", "uniqueID": 7, "fullName": "Enabled", "hint": "", "scriptName": "enabled"},
  {"control": "GroupEnd", "uniqueID": 8, "fullName": "", "hint": "", "scriptName": "groupEnd"},
  {"control": "Popup", "uniqueID": 9, "fullName": "Mode", "hint": "", "scriptName": "mode",
   "enum": {"value": ["A", "B", "C"]}, "default": {"value": 1}},
  {"control": "FilePath", "uniqueID": 10, "fullName": "File", "hint": "", "scriptName": "file",
   "openButtonIndex": 10, "resetButtonIndex": 11,
   "openDialog": {"caption": "Open", "filters": [{"caption": "Text", "extensions": ["txt"]}]}},
  {"control": "Button", "uniqueID": 11, "fullName": "Open", "hint": "", "scriptName": "open"},
  {"control": "Button", "uniqueID": 12, "fullName": "Reset", "hint": "", "scriptName": "reset"},
  {"control": "Angle", "uniqueID": 13, "fullName": "Angle", "hint": "", "scriptName": "angle"},
  {"control": "Custom", "uniqueID": 14, "fullName": "Ramp", "hint": "", "scriptName": "ramp",
   "valueType": "Ramp", "showControlIndex": -1, "default": {"keys": []}},
  {"control": "Custom", "uniqueID": 15, "fullName": "Gradient", "hint": "", "scriptName": "gradient",
   "valueType": "Gradient", "colorIndex": -1, "showControlIndex": -1, "default": {"keys": []}},
  {"control": "Custom", "uniqueID": 16, "fullName": "Spaces", "hint": "", "scriptName": "spaces",
   "valueType": "GradientColorSpace", "colorIndex": -1, "showControlIndex": -1, "colorSpaceIndex": -1,
   "hueInterpolationIndex": -1, "default": {"keys": []}},
  {"control": "Custom", "uniqueID": 17, "fullName": "Path", "hint": "", "scriptName": "path",
   "valueType": "VectorPath2D", "default": {"paths": []}},
  {"control": "Custom", "uniqueID": 18, "fullName": "Text", "hint": "", "scriptName": "text",
   "valueType": "Text", "default": ""},
  {"control": "Angle3D", "uniqueID": 19, "fullName": "Orientation", "hint": "", "scriptName": "orientation",
   "xControl": {"control": "Angle", "uniqueID": 20, "fullName": "X", "hint": "", "scriptName": "x"},
   "yControl": {"control": "Angle", "uniqueID": 21, "fullName": "Y", "hint": "", "scriptName": "y"},
   "zControl": {"control": "Angle", "uniqueID": 22, "fullName": "Z", "hint": "", "scriptName": "z"}},
  {"control": "Point3", "uniqueID": 23, "fullName": "Position", "hint": "", "scriptName": "position",
   "xyControl": {"control": "Point2", "uniqueID": 24, "fullName": "XY", "hint": "", "scriptName": "xy"},
   "xControl": {"control": "FloatSlider", "uniqueID": 25, "fullName": "X", "hint": "", "scriptName": "px",
                 "validMin": {"value": -10}, "validMax": {"value": 10},
                 "displayMin": {"value": 0}, "displayMax": {"value": 10}},
   "yControl": {"control": "FloatSlider", "uniqueID": 26, "fullName": "Y", "hint": "", "scriptName": "py",
                 "flags": ["DisplayPercent"], "validMin": {"value": 0}, "validMax": {"value": 250},
                 "displayMin": {"value": 0}, "displayMax": {"value": 100}},
   "zControl": {"control": "FloatSlider", "uniqueID": 27, "fullName": "Z", "hint": "", "scriptName": "pz",
                 "validMin": {"value": 0.7}, "validMax": {"value": 3.4028235e38},
                 "displayMin": {"value": 0}, "displayMax": {"value": 100}}},
  {"control": "FloatSlider", "uniqueID": 28, "fullName": "Offset", "hint": "", "scriptName": "offset",
   "flags": ["DisplayPercent", "XCoordinate"], "validMin": {"value": -100}, "validMax": {"value": 100},
   "displayMin": {"value": -100}, "displayMax": {"value": 100}, "default": {"value": 10}}
]})";

} // namespace fuzz
