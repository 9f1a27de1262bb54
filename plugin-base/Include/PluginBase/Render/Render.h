#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/DescriptorHeapSizes.h>
#include <PluginBase/Render/EmbeddedShaderVariant.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace ko::render {

class DXCompiler;
class Device;

// Presentation modes of a render.
inline constexpr int32_t kPresentationOffscreen = 0;
inline constexpr int32_t kPresentationWindows = 1;

// The root of one graphics API: owns the devices its back end found and the registry of shader
// containers compiled into the library. The shader registry is complete when the constructor
// returns and is read without locks afterwards.
class Render {
public:
    // Makes the render of a back-end type (0 and 1 Direct3D 12, 2 Vulkan). The setting is handed to
    // the back end unread.
    static OwningPtr<Render> Create(int32_t type, uint32_t setting, int32_t presentationMode);

    // Registers the effect's shaders, then the framework's.
    explicit Render(int32_t presentationMode);
    virtual ~Render();
    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    // Defines for compiling shaders from source; back ends append their own.
    virtual std::vector<std::string> GetShaderDefines() const;
    // Every device's description, one after another; a fixed text without devices.
    virtual std::string GetDescription() const;

    // The first device; throws without devices.
    Device* GetAnyDevice() const;

    // Registers the variants of one shader name; a name registered before throws and changes nothing.
    // The container bytes are not copied.
    void SetEmbeddedShaderData(const std::string& name, std::vector<EmbeddedShaderVariant> variants);
    // The variant of the name whose defines equal the set. Each text of the set is a define, "NAME"
    // (value "1") or "NAME=VALUE"; values compare as text.
    const EmbeddedShaderVariant& GetEmbeddedShaderData(const std::string& name,
                                                       const std::set<std::string>& defines) const;

    std::vector<std::filesystem::path> GetShaderIncludePaths() const;
    const DXCompiler& GetShaderCompiler() const { return *mShaderCompiler; }
    int32_t GetPresentationMode() const { return mPresentationMode; }

    // The descriptor counts of the four heaps of every device thread context made from now on, on
    // every device of the render: setting them reaches the devices already made.
    const DescriptorHeapSizes& GetDescriptorHeapSizes() const { return mDescriptorHeapSizes; }
    void SetDescriptorHeapSizes(const DescriptorHeapSizes& sizes);

protected:
    // Copied by the back ends into every device they make.
    DescriptorHeapSizes mDescriptorHeapSizes;
    // Keyed by a device key of the back end's choice; filled by the back end.
    std::unordered_map<uint64_t, OwningPtr<Device>> mDevices;

private:
    const int32_t mPresentationMode;
    mutable std::recursive_mutex mIncludePathsMutex;
    std::vector<std::filesystem::path> mShaderIncludePaths;
    std::unordered_map<std::string, std::vector<EmbeddedShaderVariant>> mEmbeddedShaders;
    OwningPtr<DXCompiler> mShaderCompiler;
};

} // namespace ko::render
