#include "Effect/Module/ModuleValidation.h"

#include <GlimmerholdCli/EffectSession.h>
#include <GlimmerholdCli/FrameRender.h>
#include <GlimmerholdCli/PngOutput.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glimmerhold::test {
namespace {

using ::testing::IsEmpty;

constexpr int kSide = 32;
constexpr double kIntMin = std::numeric_limits<int32_t>::min();
constexpr double kIntMax = std::numeric_limits<int32_t>::max();

// A value as the host holds it for the parameter of that name: a float slider's (the percentage of
// one shown in percent), an int slider's, a checkbox's 0 or 1, a popup's item from 1.
struct HostValue {
    std::string_view name;
    double value;
};

using HostValues = std::vector<HostValue>;

HostValues operator+(HostValues values, const HostValues& more)
{
    values.insert(values.end(), more.begin(), more.end());
    return values;
}

// Two emitters on a transparent layer; the second has no red, so that a ray reaching it carries a
// channel of no light.
host::Image Scene()
{
    host::Image image = host::Image::Filled(kSide, kSide, {0.0f, 0.0f, 0.0f, 0.0f});
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int dx = x - 10;
            const int dy = y - 12;
            if (dx * dx + dy * dy < 20) {
                image.At(x, y) = {1.0f, 1.0f, 0.7f, 0.3f};
            } else if (x >= 22 && x < 26 && y >= 18 && y < 28) {
                image.At(x, y) = {1.0f, 0.0f, 0.3f, 0.9f};
            }
        }
    }
    return image;
}

// "Intensity=1e+300, Probe Spacing=2147483647".
std::string Describe(const HostValues& values)
{
    std::string text;
    for (const HostValue& value : values) {
        text += fmt::format("{}{}={}", text.empty() ? "" : ", ", value.name, value.value);
    }
    return text;
}

// <build>/tests/EffectRenders/<prefix>_<values>_<depth>.png, with dashes for the names' spaces.
void WritePicture(const host::Image& picture, const std::string& prefix, const HostValues& values,
                  host::WorldDepth depth)
{
    std::string name = prefix;
    for (const HostValue& value : values) {
        name += fmt::format("_{}{}", value.name, value.value);
    }
    name += depth == host::WorldDepth::Float ? "_32bit" : "_8bit";
    std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '&' || c == '/'; }, '-');
    std::erase(name, '+');
    const std::filesystem::path folder(KO_EFFECT_RENDERS_DIR);
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> bytes = host::cli::EncodePng(picture, 8);
    std::ofstream(folder / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The channels of the picture that hold no finite number, as "x,y channel c" (alpha is channel 0).
std::vector<std::string> NonFiniteChannels(const host::Image& picture)
{
    std::vector<std::string> found;
    for (int y = 0; y < picture.mHeight; ++y) {
        for (int x = 0; x < picture.mWidth; ++x) {
            for (std::size_t c = 0; c < 4; ++c) {
                if (!std::isfinite(picture.At(x, y)[c])) {
                    found.push_back(fmt::format("{},{} channel {}", x, y, c));
                }
            }
        }
    }
    return found;
}

// The channels in which two pictures of one size differ, as "x,y channel c: a vs b".
std::vector<std::string> Differences(const host::Image& a, const host::Image& b)
{
    std::vector<std::string> found;
    for (int y = 0; y < a.mHeight; ++y) {
        for (int x = 0; x < a.mWidth; ++x) {
            for (std::size_t c = 0; c < 4; ++c) {
                if (a.At(x, y)[c] != b.At(x, y)[c]) {
                    found.push_back(fmt::format("{},{} channel {}: {} vs {}", x, y, c, a.At(x, y)[c], b.At(x, y)[c]));
                }
            }
        }
    }
    return found;
}

float LargestDifference(const host::Image& a, const host::Image& b)
{
    float largest = 0.0f;
    for (std::size_t i = 0; i < a.mPixels.size(); ++i) {
        for (std::size_t c = 1; c < 4; ++c) {
            largest = std::max(largest, std::abs(a.mPixels[i][c] - b.mPixels[i][c]));
        }
    }
    return largest;
}

// Glimmerhold.so on one layer in the host stand-in, under the validation layer, rendering the
// scene. Each frame sets its values straight in the host's parameter store, as far as the host
// holds them, and puts back what they replaced once rendered.
class ModuleFrames {
public:
    ModuleFrames()
    {
        mSession.PlaceOnLayer("Lit", kSide, kSide);
        mSession.SetUpSequence();
    }

    host::Image Render(const HostValues& values, host::WorldDepth depth)
    {
        std::vector<std::pair<PF_ParamIndex, PF_ParamDefUnion>> replaced;
        for (const HostValue& value : values) {
            const host::cli::Parameter& parameter = mSession.Parameters().Find(value.name);
            PF_ParamDefUnion& held = mSession.Host().Params().Value(parameter.mIndex).u;
            replaced.emplace_back(parameter.mIndex, held);
            Hold(parameter.mKind, held, value.value);
        }
        host::cli::FrameRequest request;
        request.mInput = Scene();
        request.mOcclusionIndex = mSession.Parameters().Find("Occlusion").mIndex;
        request.mDepth = depth;
        host::cli::RenderedFrame frame = host::cli::RenderFrame(mSession, request);
        for (const auto& [index, held] : replaced) {
            mSession.Host().Params().Value(index).u = held;
        }
        EXPECT_THAT(frame.mProblems, IsEmpty());
        EXPECT_THAT(mValidation.TakeErrors(), IsEmpty());
        return std::move(frame.mPicture);
    }

    // The set-downs; what went wrong in them and the host's books.
    std::vector<std::string> Close() { return mSession.Close(); }

private:
    static void Hold(host::cli::ParameterKind kind, PF_ParamDefUnion& held, double value)
    {
        switch (kind) {
        case host::cli::ParameterKind::FloatSlider:
            held.fs_d.value = value;
            return;
        case host::cli::ParameterKind::IntSlider:
            held.sd.value = static_cast<A_long>(value);
            return;
        case host::cli::ParameterKind::Checkbox:
            held.bd.value = static_cast<A_long>(value);
            return;
        case host::cli::ParameterKind::Popup:
            held.pd.value = static_cast<A_long>(value);
            return;
        default:
            FAIL() << "No value of kind " << static_cast<int>(kind) << " is set here";
        }
    }

    // First, so that the module's instance has the layer.
    ModuleValidation& mValidation = ModuleValidation::Get();
    host::cli::EffectSession mSession{GLIMMERHOLD_MODULE_PATH};
};

// One effect instance per test, whose frames follow one another as a host renders them. The host's
// books must balance and the validation layer stay silent, to the module's unloading.
class ModuleFrameTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_THAT(mFrames->Close(), IsEmpty());
        mFrames.reset();
        EXPECT_THAT(ModuleValidation::Get().TakeErrors(), IsEmpty());
        EXPECT_TRUE(ModuleValidation::Get().Started()) << "the module's instance was made without the layer";
    }

    host::Image Render(const std::string& prefix, const HostValues& values, host::WorldDepth depth)
    {
        host::Image picture = mFrames->Render(values, depth);
        WritePicture(picture, prefix, values, depth);
        return picture;
    }

    std::unique_ptr<ModuleFrames> mFrames = std::make_unique<ModuleFrames>();
};

// Every float and int slider of the effect at the ends of what the host holds. Sky & Sun is on and
// the lighting mode Brightness, so that each of them takes part in the frame.
class SliderExtremesTest : public ModuleFrameTest {
protected:
    void ExpectFinite(const std::vector<HostValues>& cases)
    {
        const HostValues everyoneTakesPart{{"Sky & Sun/Enabled", 1}, {"Lighting Mode", 2}};
        for (const HostValues& values : cases) {
            SCOPED_TRACE(Describe(values));
            // An 8-bit world holds nothing but numbers: there the frame has only to render.
            for (const host::WorldDepth depth : {host::WorldDepth::Float, host::WorldDepth::Bits8}) {
                const host::Image picture = Render("SliderExtreme", everyoneTakesPart + values, depth);
                const std::vector<std::string> nonFinite = NonFiniteChannels(picture);
                EXPECT_THAT(nonFinite, IsEmpty()) << nonFinite.size() << " channels";
            }
        }
    }

    static inline const std::vector<std::string_view> kFloatSliders{
        "Intensity",     "Emission Threshold", "Lighting Threshold",   "Alpha Threshold",          "Sky Intensity",
        "Sun Intensity", "Sun Size",           "Base Interval Length", "HDR Lighting Compression",
    };
    static constexpr std::string_view kIntSlider = "Probe Spacing";
    // Within a float's range, and beyond it.
    static constexpr double kFloatExtremes[] = {1e30, -1e30, 1e300, -1e300};
};

TEST_F(SliderExtremesTest, EachSliderAloneRendersFinitePixels)
{
    std::vector<HostValues> cases;
    for (const std::string_view slider : kFloatSliders) {
        for (const double value : kFloatExtremes) {
            cases.push_back({{slider, value}});
        }
    }
    cases.push_back({{kIntSlider, kIntMin}});
    cases.push_back({{kIntSlider, kIntMax}});
    ExpectFinite(cases);
}

TEST_F(SliderExtremesTest, EverySliderAtOnceRendersFinitePixels)
{
    std::vector<HostValues> cases;
    for (const double value : kFloatExtremes) {
        HostValues& values = cases.emplace_back();
        for (const std::string_view slider : kFloatSliders) {
            values.push_back({slider, value});
        }
        values.push_back({kIntSlider, value > 0.0 ? kIntMax : kIntMin});
    }
    ExpectFinite(cases);
}

class SliderBeyondRangeTest : public ModuleFrameTest {};

// The compression blends the colour toward its compressed form: beyond its range it renders as its
// nearest end, whether the host's value is a float (1e30 %) or beyond one (1e39 %), and no number
// as none.
TEST_F(SliderBeyondRangeTest, HdrCompressionBeyondItsRangeRendersAsItsNearestEnd)
{
    const HostValues bright{{"Intensity", 500}};
    const auto render = [&](double compression) {
        return Render("HdrCompression", bright + HostValues{{"HDR Lighting Compression", compression}},
                      host::WorldDepth::Float);
    };
    const host::Image full = render(100);
    const host::Image none = render(0);
    EXPECT_GT(LargestDifference(full, none), 0.5f) << "the compression shows in the scene";
    for (const double compression : {250.0, 1e30, 1e39}) {
        SCOPED_TRACE(compression);
        EXPECT_THAT(Differences(render(compression), full), IsEmpty());
    }
    for (const double compression : {-5.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(compression);
        EXPECT_THAT(Differences(render(compression), none), IsEmpty());
    }
}

// An intensity beyond the float's range is held at a float the shader keeps finite, as light far
// beyond what the radiance textures hold: it renders as 1e30 % does, light at the top of the half
// float's range where it reaches, none where it does not. An infinite one would make no number of a
// channel without light, which takes the light the texel's other rays bring with it.
TEST_F(SliderBeyondRangeTest, IntensitiesBeyondTheFloatsRangeRenderAsTheLargestLight)
{
    const HostValues sky{{"Sky & Sun/Enabled", 1}};
    for (const std::string_view slider : {"Intensity", "Sky Intensity", "Sun Intensity"}) {
        for (const double sign : {1.0, -1.0}) {
            SCOPED_TRACE(fmt::format("{} {}", slider, sign));
            const host::Image beyond =
                Render("IntensityBeyondFloat", sky + HostValues{{slider, sign * 1e300}}, host::WorldDepth::Float);
            const host::Image within =
                Render("IntensityBeyondFloat", sky + HostValues{{slider, sign * 1e30}}, host::WorldDepth::Float);
            EXPECT_THAT(Differences(beyond, within), IsEmpty());
        }
    }
}

} // namespace
} // namespace glimmerhold::test
