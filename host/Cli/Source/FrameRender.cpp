#include <GlimmerholdCli/FrameRender.h>

#include <GlimmerholdCli/CliError.h>

#include <GlimmerholdHost/Layers.h>
#include <GlimmerholdHost/SmartRender.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace host::cli {
namespace {

Image ReadWorld(const World& world)
{
    const PF_EffectWorld& def = *world.Get();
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

int DownsampledSize(int size, int factor)
{
    return (size + factor - 1) / factor;
}

Argb AverageBlock(const Image& image, int x0, int y0, int factor)
{
    const int x1 = std::min(x0 + factor, image.mWidth);
    const int y1 = std::min(y0 + factor, image.mHeight);
    std::array<double, 4> sum{};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Argb& pixel = image.At(x, y);
            sum[0] += pixel[0];
            for (std::size_t c = 1; c < 4; ++c) {
                sum[c] += double(pixel[c]) * pixel[0];
            }
        }
    }
    if (sum[0] <= 0.0) {
        return {};
    }
    const double count = double(x1 - x0) * double(y1 - y0);
    return {float(sum[0] / count), float(sum[1] / sum[0]), float(sum[2] / sum[0]), float(sum[3] / sum[0])};
}

} // namespace

Image DownsampleImage(const Image& image, int factor)
{
    Image small = Image::Filled(DownsampledSize(image.mWidth, factor), DownsampledSize(image.mHeight, factor), {});
    small.mOriginX = image.mOriginX / factor;
    small.mOriginY = image.mOriginY / factor;
    for (int y = 0; y < small.mHeight; ++y) {
        for (int x = 0; x < small.mWidth; ++x) {
            small.At(x, y) = AverageBlock(image, x * factor, y * factor, factor);
        }
    }
    return small;
}

Image RenderFrame(EffectSession& session, const FrameRequest& request)
{
    EffectHost& host = session.Host();
    Layers layers(host);
    layers.SetDepth(request.mDepth);
    const int factor = request.mDownsample;
    layers.SetLayer(0, DownsampleImage(request.mInput, factor));
    if (request.mOcclusion) {
        layers.SetLayer(request.mOcclusionIndex, DownsampleImage(*request.mOcclusion, factor));
    } else {
        layers.SetNoLayer(request.mOcclusionIndex);
    }
    host.InData().width = request.mInput.mWidth;
    host.InData().height = request.mInput.mHeight;
    host.InData().downsample_x = {1, static_cast<A_u_long>(factor)};
    host.InData().downsample_y = {1, static_cast<A_u_long>(factor)};

    const PF_LRect rect{0, 0, DownsampledSize(request.mInput.mWidth, factor),
                        DownsampledSize(request.mInput.mHeight, factor)};
    SmartRenderFrame frame(host, layers);
    session.Check(frame.PreRender(rect), "Smart pre-render");
    session.Check(frame.Render(), "Smart render");
    const World* output = frame.Output();
    if (!output || output->Get()->width == 0 || output->Get()->height == 0) {
        throw HostError("The effect rendered no pixels");
    }
    return ReadWorld(*output);
}

} // namespace host::cli
