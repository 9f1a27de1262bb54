/*
 * Renders one frame through an effect session. It sets the host's frame size and downsampling,
 * loads the downsampled input and an optional occlusion layer, runs smart pre-render and render,
 * and reads the output into an image. Audit findings from the frame and then the layers are
 * collected as problems, each prefixed with its source. Downsampling averages factor-by-factor
 * blocks with alpha weighting and rounds layer sides up, while the frame side rounds down.
 * DescribeRenderSize reports that frame size and, when the effect has a "Working Resolution" popup
 * set to a 1/N item, the smaller size the effect works at.
 */
#include <GlimmerholdCli/FrameRender.h>

#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/ParameterValues.h>

#include <GlimmerholdHost/Layers.h>
#include <GlimmerholdHost/SmartRender.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

namespace host::cli {
namespace {

Image ReadWorld(const World& world)
{
    const PF_EffectWorld& def = *world.Get();
    // The copy keeps the world's size and origin and reads it pixel by pixel.
    Image image = Image::Filled(def.width, def.height, {});
    image.mOriginX = def.origin_x;
    image.mOriginY = def.origin_y;
    for (int y = 0; y < def.height; ++y) {
        for (int x = 0; x < def.width; ++x) {
            image.At(x, y) = world.Read(x, y);
        }
    }
    return image;
}

Image ReadOutput(const SmartRenderFrame& frame, int width, int height)
{
    const World& output = *frame.Output();
    const PF_EffectWorld& def = *output.Get();
    // A mismatch throws before any pixel is read, so a wrongly sized output never reaches the
    // caller.
    if (def.width != width || def.height != height) {
        throw HostError(fmt::format("The effect rendered {}x{} pixels of the {}x{} frame", def.width, def.height,
                                    width, height));
    }
    return ReadWorld(output);
}

void AddFindings(std::vector<std::string>& problems, std::string_view books, const std::vector<std::string>& findings)
{
    for (const std::string& finding : findings) {
        problems.push_back(fmt::format("{}: {}", books, finding));
    }
}

// A layer at 1/factor keeps every pixel of the full layer: its last block may be smaller.
int DownsampledLayerSide(int side, int factor)
{
    // Example: side 10, factor 3 gives (10 + 2) / 3 = 4, and the last block covers a single pixel.
    return (side + factor - 1) / factor;
}

Argb AverageBlock(const Image& image, int x0, int y0, int factor)
{
    // The block is clipped at the image's edge, so a last block can be narrower or shorter than
    // factor.
    const int x1 = std::min(x0 + factor, image.mWidth);
    const int y1 = std::min(y0 + factor, image.mHeight);
    std::array<double, 4> sum{};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Argb& pixel = image.At(x, y);
            sum[0] += pixel[0];
            for (std::size_t c = 1; c < 4; ++c) {
                // Colour channels are weighted by alpha so transparent pixels add no tint.
                // Example: a 2x2 block with alphas 1, 1, 0, 0 and red 1 on the opaque pixels gives
                // alpha 2/4 = 0.5 and red 2/2 = 1.
                sum[c] += double(pixel[c]) * pixel[0];
            }
        }
    }
    // A block whose pixels all have zero alpha becomes zeros, with no division by a zero sum.
    if (sum[0] <= 0.0) {
        return {};
    }
    const double count = double(x1 - x0) * double(y1 - y0);
    return {float(sum[0] / count), float(sum[1] / sum[0]), float(sum[2] / sum[0]), float(sum[3] / sum[0])};
}

// The parameter whose popup item says at what share of the frame's size the effect works.
constexpr std::string_view kWorkingResolutionName = "Working Resolution";

// The divisor of the frame's sides that the item names: 1 for "Full", N for "1/N"; none for any
// other item.
std::optional<int> WorkingDivisor(std::string_view item)
{
    constexpr std::string_view kShare = "1/";
    if (item == "Full") {
        return 1;
    }
    if (!item.starts_with(kShare)) {
        return std::nullopt;
    }
    item.remove_prefix(kShare.size());
    int divisor = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), divisor);
    // The number must use up the rest of the item: "1/4" gives 4, while "1/4x" and "1/0" give
    // none.
    if (error != std::errc() || end != item.data() + item.size() || divisor < 1) {
        return std::nullopt;
    }
    return divisor;
}

} // namespace

std::string DescribeRenderSize(EffectSession& session, const FrameRequest& request)
{
    const Image& input = request.mInput;
    const int factor = request.mDownsample;
    std::string frame =
        fmt::format("{}x{}", DownsampledFrameSide(input.mWidth, factor), DownsampledFrameSide(input.mHeight, factor));
    if (factor > 1) {
        frame += fmt::format(" ({}x{} downsampled 1/{})", input.mWidth, input.mHeight, factor);
    }
    const std::vector<Parameter>& parameters = session.Parameters().All();
    const auto working = std::find_if(parameters.begin(), parameters.end(), [](const Parameter& parameter) {
        return parameter.mName == kWorkingResolutionName && parameter.mKind == ParameterKind::Popup;
    });
    if (working == parameters.end()) {
        return frame;
    }
    const std::string item = FormatValue(*working, session.Host().Params().Value(working->mIndex).u);
    const std::optional<int> divisor = WorkingDivisor(item);
    if (!divisor || *divisor == 1) {
        return frame;
    }
    // The effect scales the layer's whole size by the downsampling and its share, rounding up once.
    const int share = factor * *divisor;
    return fmt::format("{}x{} at {} {} of {}", DownsampledLayerSide(input.mWidth, share),
                       DownsampledLayerSide(input.mHeight, share), kWorkingResolutionName, item, frame);
}

int DownsampledFrameSide(int side, int factor)
{
    // This truncates, unlike the layer side: side 10 at factor 3 gives 3 here but 4 as a layer
    // side.
    return static_cast<int>(side * (1.0 / factor));
}

Image DownsampleImage(const Image& image, int factor)
{
    if (factor == 1) {
        return image;
    }
    Image small =
        Image::Filled(DownsampledLayerSide(image.mWidth, factor), DownsampledLayerSide(image.mHeight, factor), {});
    // Integer division truncates the origin toward zero.
    small.mOriginX = image.mOriginX / factor;
    small.mOriginY = image.mOriginY / factor;
    for (int y = 0; y < small.mHeight; ++y) {
        for (int x = 0; x < small.mWidth; ++x) {
            small.At(x, y) = AverageBlock(image, x * factor, y * factor, factor);
        }
    }
    return small;
}

RenderedFrame RenderFrame(EffectSession& session, const FrameRequest& request)
{
    EffectHost& host = session.Host();
    const int factor = request.mDownsample;
    host.InData().width = request.mInput.mWidth;
    host.InData().height = request.mInput.mHeight;
    // Downsampling is given to the host as the ratio 1/factor on each axis.
    host.InData().downsample_x = {1, static_cast<A_u_long>(factor)};
    host.InData().downsample_y = {1, static_cast<A_u_long>(factor)};

    Layers layers(host);
    layers.SetDepth(request.mDepth);
    layers.SetLayer(0, DownsampleImage(request.mInput, factor));
    if (request.mOcclusion) {
        layers.SetLayer(request.mOcclusionIndex, DownsampleImage(*request.mOcclusion, factor));
    } else {
        // Without an occlusion image, the slot at that index is still set, as no layer.
        layers.SetNoLayer(request.mOcclusionIndex);
    }

    const int width = DownsampledFrameSide(request.mInput.mWidth, factor);
    const int height = DownsampledFrameSide(request.mInput.mHeight, factor);
    RenderedFrame rendered;
    {
        // The frame lives in its own block, so it is destroyed before the layers' audit runs.
        SmartRenderFrame frame(host, layers);
        session.Check(frame.PreRender({0, 0, width, height}), "Smart pre-render");
        session.Check(frame.Render(), "Smart render");
        rendered.mPicture = ReadOutput(frame, width, height);
        frame.End();
        AddFindings(rendered.mProblems, "Frame", frame.Audit());
    }
    AddFindings(rendered.mProblems, "Layers", layers.Audit());
    return rendered;
}

} // namespace host::cli
