/*
 * Keeps one creator function per back-end type number, guarded by a mutex.
 * RenderCreatorRegistration objects install a creator on construction and put back the one they
 * displaced on destruction. Render::Create copies the creator under the lock, then calls it with
 * the lock released, and fails for unknown types or types with no creator in this build.
 */
#include <PluginBase/Render/RenderFactory.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Render.h>

#include <array>
#include <mutex>
#include <utility>

namespace ko::render {
namespace {

// The array's size fixes the number of valid type numbers, here 3. Types 0 and 1 both report the
// same name.
constexpr std::array<const char*, 3> kBackEndNames{"Direct3D 12", "Direct3D 12", "Vulkan"};

struct CreatorTable {
    std::mutex mMutex;
    std::array<RenderCreator, kBackEndNames.size()> mCreators;
};

// Built on first use, so that registrations from static initialisers of any file find it.
CreatorTable& GetCreatorTable()
{
    static CreatorTable table;
    return table;
}

bool IsKnownType(int32_t type)
{
    return type >= 0 && static_cast<std::size_t>(type) < kBackEndNames.size();
}

RenderCreator ExchangeCreator(int32_t type, RenderCreator creator)
{
    CreatorTable& table = GetCreatorTable();
    std::lock_guard lock(table.mMutex);
    // std::exchange hands back the previous creator, which may be empty, so that a registration
    // can later restore it.
    return std::exchange(table.mCreators[type], std::move(creator));
}

} // namespace

RenderCreatorRegistration::RenderCreatorRegistration(int32_t type, RenderCreator creator)
    : mType(type)
{
    if (!IsKnownType(type)) {
        KO_FAIL("Failed to register a render of type {}", type);
    }
    mReplaced = ExchangeCreator(type, std::move(creator));
}

RenderCreatorRegistration::~RenderCreatorRegistration()
{
    // Puts back whatever this registration displaced, possibly an empty creator.
    ExchangeCreator(mType, std::move(mReplaced));
}

OwningPtr<Render> Render::Create(int32_t type, uint32_t setting, int32_t presentationMode)
{
    if (!IsKnownType(type)) {
        KO_FAIL("Failed to create a render of type {}", type);
    }
    RenderCreator creator;
    {
        CreatorTable& table = GetCreatorTable();
        std::lock_guard lock(table.mMutex);
        // Only copied while locked. The call below runs unlocked, so a slow creator does not block
        // registrations or other Create calls.
        creator = table.mCreators[type];
    }
    if (!creator) {
        KO_FAIL("The {} render (type {}) is not available in this build", kBackEndNames[type], type);
    }
    return creator(setting, presentationMode);
}

} // namespace ko::render
