/*
 * Owns the render's devices, its embedded shader variants and its shader include paths.
 * Construction registers the effect and built-in shaders and then makes the DXC compiler. Embedded
 * shaders are stored once per name as a list of variants. A lookup turns the requested defines
 * into a name-to-value map and returns the variant whose map is exactly equal. Descriptor heap
 * sizes are kept and also pushed to every device the render currently holds.
 */
#include <PluginBase/Render/Render.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DXCompiler.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/ShaderRegistration.h>

#include <algorithm>
#include <map>
#include <utility>

namespace ko::render {
namespace {

using DefineMap = std::map<std::string, std::string>;

// "NAME=VALUE" splits at the first equals sign; "NAME" has the value "1". The set is sorted, so a
// later text for the same name wins.
DefineMap MakeDefineMap(const std::set<std::string>& defines)
{
    DefineMap result;
    for (const std::string& define : defines) {
        const auto equals = define.find('=');
        if (equals == std::string::npos) {
            result.insert_or_assign(define, std::string(1, '1'));
        } else {
            result.insert_or_assign(define.substr(0, equals), define.substr(equals + 1));
        }
    }
    return result;
}

} // namespace

Render::Render(int32_t presentationMode)
    : mPresentationMode(presentationMode)
{
    // Shader registration runs before mShaderCompiler is made, so it must not need the compiler.
    RegisterEffectShaders(*this);
    RegisterBuiltInShaders(*this);
    mShaderCompiler = MakeOwning<DXCompiler>();
}

Render::~Render() = default;

void Render::SetDescriptorHeapSizes(const DescriptorHeapSizes& sizes)
{
    // Kept as well as pushed to each device that exists now.
    mDescriptorHeapSizes = sizes;
    for (const auto& [key, device] : mDevices) {
        device->SetDescriptorHeapSizes(sizes);
    }
}

std::vector<std::string> Render::GetShaderDefines() const
{
    return {"KO_API_AE"};
}

std::string Render::GetDescription() const
{
    // With no devices the result is a fixed message, never an empty string.
    if (mDevices.empty()) {
        return "No suitable render device was found.";
    }
    std::string result;
    for (const auto& [key, device] : mDevices) {
        if (!result.empty()) {
            result += '\n';
        }
        result += device->GetDescription();
    }
    return result;
}

Device* Render::GetAnyDevice() const
{
    if (mDevices.empty()) {
        KO_FAIL("Failed to get a render");
    }
    // Map order decides which device is returned: the one with the smallest key.
    return mDevices.begin()->second.get();
}

void Render::SetEmbeddedShaderData(const std::string& name, std::vector<EmbeddedShaderVariant> variants)
{
    // A second registration of a name fails rather than replacing the first variants.
    if (mEmbeddedShaders.contains(name)) {
        KO_FAIL("Embedded shader \"{}\" already registered", name);
    }
    mEmbeddedShaders.emplace(name, std::move(variants));
}

const EmbeddedShaderVariant& Render::GetEmbeddedShaderData(const std::string& name,
                                                           const std::set<std::string>& defines) const
{
    const auto entry = mEmbeddedShaders.find(name);
    if (entry == mEmbeddedShaders.end()) {
        KO_FAIL("Failed to get embedded shader \"{}\"", name);
    }
    // The requested defines get the same normalised form as the variants, so "A" and "A=1" ask for
    // the same variant. For example, {"A", "B=2"} becomes {A: "1", B: "2"}. Equality is exact, so
    // a variant with one extra define does not match.
    const DefineMap wanted = MakeDefineMap(defines);
    const auto& variants = entry->second;
    const auto match = std::find_if(variants.begin(), variants.end(),
                                    [&](const EmbeddedShaderVariant& variant) { return variant.mDefines == wanted; });
    if (match == variants.end()) {
        KO_FAIL("No shader variant found for '{}' with defines", name);
    }
    return *match;
}

std::vector<std::filesystem::path> Render::GetShaderIncludePaths() const
{
    std::lock_guard lock(mIncludePathsMutex);
    // Returns a copy taken under the lock, so the caller never reads the list while it changes.
    return mShaderIncludePaths;
}

} // namespace ko::render
