// The script objects of the packed parameter structs. The packer fills every member from its source
// parameter and copies it at its offset; the initial values only give each member its type.
var AllParameters = {
    intensity: 0.0,
    emissionThreshold: 0.0,
    lightingMode: 0,
    lightingThreshold: 0.0,
    alphaThreshold: 0.0,
    fixAlphaEdges: false,
    drawSource: false,
    transparentBackground: false,
    sky_Sun_enabled: false,
    sky_Sun_skyColor: new vec3(0.0, 0.0, 0.0),
    sky_Sun_skyIntensity: 0.0,
    sky_Sun_sunColor: new vec3(0.0, 0.0, 0.0),
    sky_Sun_sunIntensity: 0.0,
    sky_Sun_sunAngle: 0.0,
    sky_Sun_sunSize: 0.0
};

var CppParameters = {
    sourcePremultipliedAlpha: false,
    sourceColorSpace: 0,

    renderSettings_previewLightingArea: false,
    renderSettings_probeSpacing: 0,
    renderSettings_baseIntervalLength: 0.0,
    renderSettings_workingResolution: 0,
    renderSettings_angularQuality: 0,
    renderSettings_anti_Aliasing: false,
    renderSettings_hDRLightingCompression: 0.0,
    renderSettings_outputColorSpace: 0
};

// Parameter positions in the description.
const ParamInd = {
    Source: 0,
    VersionInfo: 1,
    Documentation: 2,
    SourcePremultipliedAlpha: 4,
    SourceColorSpace: 5,
    Occlusion: 6,
    Intensity: 7,
    EmissionThreshold: 8,
    LightingMode: 9,
    LightingThreshold: 10,
    AlphaThreshold: 11,
    FixAlphaEdges: 12,
    DrawSource: 13,
    TransparentBackground: 14,
    Sky_Sun: 15,
    Sky_Sun_enabled: 16,
    Sky_Sun_skyColor: 17,
    Sky_Sun_skyIntensity: 18,
    Sky_Sun_sunColor: 19,
    Sky_Sun_sunIntensity: 20,
    Sky_Sun_sunAngle: 21,
    Sky_Sun_sunSize: 22,
    Sky_Sun_groupEnd: 23,
    RenderSettings: 24,
    RenderSettings_previewLightingArea: 25,
    RenderSettings_probeSpacing: 26,
    RenderSettings_baseIntervalLength: 27,
    RenderSettings_workingResolution: 28,
    RenderSettings_angularQuality: 29,
    RenderSettings_anti_Aliasing: 30,
    RenderSettings_hDRLightingCompression: 31,
    RenderSettings_outputColorSpace: 32,
    RenderSettings_renderInfo: 33,
    RenderSettings_groupEnd: 34,
    Debug: 35,
    Debug_render: 36,
    Debug_captureGAPICalls: 37,
    Debug_captureRenderState: 38,
    Debug_saveParameters: 39,
    Debug_loadParameters: 40,
    Debug_resetParameters: 41,
    Debug_groupEnd: 42
};

// Item indices of the popups.
const RenderGAPI = {Default: 0, Vulkan: 1};
const ColorSpace = {Linear: 0, SRGB: 1};
const WorkingResolution = {Full: 0, _1_2: 1, _1_4: 2};
const LightingMode = {Alpha: 0, Brightness: 1};
const AngularQuality = {Low: 0, Medium: 1, High: 2};
