#pragma once

#include <PluginBase/OwningPtr.h>

#include <cstdint>
#include <functional>

namespace ko::render {

class Render;

// Render types accepted by Render::Create.
inline constexpr int32_t kRenderTypeDirect3D12 = 0;
inline constexpr int32_t kRenderTypeDirect3D12Alternative = 1;
inline constexpr int32_t kRenderTypeVulkan = 2;

// Makes a back end's render from Render::Create's setting and presentation mode.
using RenderCreator = std::function<OwningPtr<Render>(uint32_t setting, int32_t presentationMode)>;

// How a back end makes its render types available to Render::Create: while a registration is
// alive, Render::Create calls its creator for its type; destroying it restores the creator it
// replaced. A back end registers at namespace scope in a translation unit the program links, or the
// program registers it during set-up. A type without a creator fails as not available in this build.
class RenderCreatorRegistration {
public:
    // Throws for a type that Render::Create does not accept.
    RenderCreatorRegistration(int32_t type, RenderCreator creator);
    ~RenderCreatorRegistration();
    RenderCreatorRegistration(const RenderCreatorRegistration&) = delete;
    RenderCreatorRegistration& operator=(const RenderCreatorRegistration&) = delete;

private:
    int32_t mType;
    RenderCreator mReplaced;
};

} // namespace ko::render
