#pragma once

#include <PluginBase/Misc/FNV1a.h>
#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/ParameterDescriptionGetter.h>

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ko {

class JSContext;
class PackedStructObject;
class ParameterCurrentValueGetter;
class PluginState;

// Packs parameter values into the named binary structs ("packs" of the parameter description) that
// the GPU side reads: pack scripts keep one script object per pack, the packer fills the members
// that name a source parameter, a pack's script function derives the others, and every member is
// copied at its offset into a zero-filled block. All blocks of one request form one blob:
//   u64 count; count x {u64 name offset, u64 name length, u64 data offset, u64 data size};
//   the names; the blocks
// (little-endian, offsets from the blob's first byte, nothing aligned). Each thread packs in a
// script context of its own, made and loaded on its first pack.
class ParameterPacker : public ParameterDescriptionGetter {
public:
    enum class MemberType : int32_t {
        Bool = 0,
        Int32 = 1,
        Float32 = 2,
        Vec2 = 3,
        Vec3 = 4,
        Vec4 = 5,
        Mat4x4 = 6,
    };

    struct Member {
        // 32-bit values one element takes: 1, 2 or 4 (a Vec3 keeps a fourth), 16 for a matrix.
        int32_t GetArrayElementValuesCount() const;
        // Bytes the member takes in its block.
        int64_t GetSizeInBytes() const;
        bool IsArray() const { return arraySize > 0; }

        std::string name;
        MemberType type = MemberType::Bool;
        // Byte offset inside the block.
        int32_t offset = 0;
        // 0 or less: a single value.
        int32_t arraySize = 0;
        // Position of the parameter whose value feeds the member; -1 none.
        int32_t sourceParameter = -1;
    };

    struct Pack {
        int32_t sizeInBytes = 0;
        // Global script function run after the members are filled; empty when none.
        std::string scriptFunction;
        std::vector<Member> members;
    };

    // The blocks of a blob by name; views into the blob, which must outlive the table.
    struct UnpackedStructs {
        std::vector<std::string_view> names;
        std::unordered_map<std::string_view, std::span<const unsigned char>, FNV1aHash> blocks;
    };

    // Reads "packJSFilenames" and "packs" of the parameter description. Throws the JSON library's
    // errors for keys of the wrong kind or missing required keys, and ko::Exception (512) for an
    // unknown member type, a negative struct size, a member outside its struct or a struct name
    // given twice.
    ParameterPacker(const ParametersManagerBase& manager, const nlohmann::json& description);
    virtual ~ParameterPacker();
    ParameterPacker(const ParameterPacker&) = delete;
    ParameterPacker& operator=(const ParameterPacker&) = delete;

    // Appends the blob of every pack to state, with the values of getter, in the calling thread's
    // script context. A failure leaves the part incomplete; a context that the engine broke is
    // dropped, so the thread's next pack starts a new one.
    void PackFromGetter(PluginState& state, const ParameterCurrentValueGetter& getter);

    // The calling thread's script context, made and loaded with the pack scripts on first use. A
    // context whose scripts fail to load is not kept: the next call tries again.
    JSContext& GetScript();

    // The blocks of the blob of size bytes at blob. Throws ko::Exception (512) when the directory
    // points outside the blob.
    static UnpackedStructs UnpackStructs(const void* blob, std::size_t size);

    // {pack name: {member name: value}} for every pack of this packer, read from unpacked.
    nlohmann::json PackedToJSON(const UnpackedStructs& unpacked) const;

    const std::vector<std::string>& GetPackNames() const { return mPackNames; }
    const Pack& GetPack(const std::string& name) const;

private:
    void ReadPack(const nlohmann::json& object);
    OwningPtr<JSContext> CreateScript() const;
    void DropScript() noexcept;
    void PackStruct(PluginState& state, JSContext& script, const std::string& name,
                    const ParameterCurrentValueGetter& getter) const;
    void WriteHeader(PluginState& state) const;
    // The member's source parameter exists and has a host slot.
    bool HasValidSource(const Member& member) const;
    void SetJSStructValuesFromGetter(PackedStructObject& object, const std::string& structName, const Pack& pack,
                                     const ParameterCurrentValueGetter& getter) const;
    // A single member: a new value for a scalar, new data for the vector or matrix it holds.
    void SetSingleMember(PackedStructObject& object, const std::string& structName, const Member& member,
                         bool hasSource, const ParameterCurrentValueGetter& getter) const;
    // The value of an Int32 member's source, which must be an integer or popup parameter.
    int32_t ReadInt32Source(const std::string& structName, const Member& member,
                            const ParameterCurrentValueGetter& getter) const;
    void PackStructFromJSValues(PluginState& state, PackedStructObject& object, const std::string& structName,
                                const Pack& pack) const;

    std::vector<std::string> mPackNames;
    std::unordered_map<std::string, Pack, FNV1aHash> mPacks;
    std::vector<std::string> mPackJSFilenames;
    std::mutex mMutex;
    std::unordered_map<uint32_t, OwningPtr<JSContext>> mScripts;
};

} // namespace ko
