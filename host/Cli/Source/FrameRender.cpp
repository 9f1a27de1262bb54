#include <GlimmerholdCli/FrameRender.h>

#include <GlimmerholdCli/CliError.h>

#include <GlimmerholdHost/Layers.h>

#include <fmt/format.h>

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

} // namespace

Image RenderFrame(EffectSession& session, const FrameRequest& request)
{
    EffectHost& host = session.Host();
    Layers layers(host);
    layers.SetDepth(request.mDepth);
    layers.SetLayer(0, request.mInput);
    if (request.mOcclusion) {
        layers.SetLayer(request.mOcclusionIndex, *request.mOcclusion);
    } else {
        layers.SetNoLayer(request.mOcclusionIndex);
    }
    host.InData().width = request.mInput.mWidth;
    host.InData().height = request.mInput.mHeight;
    host.InData().downsample_x = {1, static_cast<A_u_long>(request.mDownsample)};
    host.InData().downsample_y = {1, static_cast<A_u_long>(request.mDownsample)};

    const PF_LRect rect{0, 0, request.mInput.mWidth, request.mInput.mHeight};
    session.SendWithParams(PF_Cmd_SMART_PRE_RENDER, "Smart pre-render", layers.PreRenderExtra(rect));
    session.SendWithParams(PF_Cmd_SMART_RENDER, "Smart render", layers.SmartRenderExtra());
    const World* output = layers.Output();
    if (!output || output->Get()->width == 0 || output->Get()->height == 0) {
        throw HostError("The effect rendered no pixels");
    }
    Image image = ReadWorld(*output);
    layers.EndSmartRender();
    return image;
}

} // namespace host::cli
