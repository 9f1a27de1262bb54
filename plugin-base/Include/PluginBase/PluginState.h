#pragma once

#include <PluginBase/CameraInfo.h>
#include <PluginBase/Light.h>
#include <PluginBase/Parameters/ParameterPacker.h>

#include <glm/mat4x4.hpp>
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ko {

// The byte blob that carries one render request's state from the host layer to the effect's draw:
// a fixed 280-byte header (global transform, MSAA, transition completion, camera, flags and the
// slots of the parts) followed by the parts, back to back in the order they were written. The
// layout is shared by writer and readers of one build and never leaves the process.
//
// Every read copies out of the blob at its offset after checking it against the blob's length, so
// a header whose slots point outside the blob is refused and nothing reads unaligned memory.
class PluginState {
public:
    // Type numbers of the pieces of a state; the first two fill header fields only.
    enum class Part : int32_t {
        CommonData = 0,
        Camera = 1,
        Lights = 2,
        PackedParameters = 3,
        PreDraw = 4,
        Draw = 5,
        DrawBinary = 6,
    };

    static constexpr std::size_t kHeaderSize = 280;

    // While open, the part grows with whatever is appended to the blob; closing it (EndPart or the
    // destructor) records the part's size. It keeps no pointer into the blob's bytes.
    class PartScope {
    public:
        PartScope(PluginState& state, Part part);
        ~PartScope();
        PartScope(const PartScope&) = delete;
        PartScope& operator=(const PartScope&) = delete;

        void Append(const void* bytes, std::size_t count) { mState->Append(bytes, count); }
        void* Extend(std::size_t count) { return mState->Extend(count); }
        PluginState& GetState() { return *mState; }
        void EndPart();

    private:
        PluginState* mState;
        Part mPart;
        uint64_t mOffset;
        bool mOpen = true;
    };

    // The bytes of one part; data is null for an empty part.
    struct PartView {
        Part mType;
        const unsigned char* mData = nullptr;
        std::size_t mSize = 0;

        std::span<const unsigned char> Bytes() const { return {mData, mSize}; }
    };

    // The default header and no parts.
    PluginState();
    // A blob made elsewhere (a render-state dump); throws ko::Exception (512) when it is shorter than
    // the header. Its slots are checked when a part is read.
    explicit PluginState(std::vector<unsigned char> bytes);

    std::size_t Size() const { return mData.size(); }
    const std::vector<unsigned char>& GetData() const { return mData; }

    // Copies count bytes to the end of the blob.
    void Append(const void* bytes, std::size_t count);
    // Adds count zero bytes at the end and returns the first of them; valid until the blob grows.
    void* Extend(std::size_t count);

    // Opens a part (types 2 to 6); throws ko::Exception (512) for any other type.
    PartScope BeginPart(Part part) { return PartScope(*this, part); }

    // The whole blob, header first.
    std::span<const unsigned char> GetHeader() const { return mData; }
    // A part's bytes (types 2 to 6). Throws ko::Exception (512) for any other type and for a slot
    // that points outside the blob or into its header.
    PartView GetPart(Part part) const;

    // Header fields.
    void SetCommonData(const glm::mat4& globalTransform, bool msaa, float transitionCompletion);
    glm::mat4 GetGlobalTransform() const;
    bool IsMSAA() const;
    float GetTransitionCompletion() const;

    // With a camera, copies it into the header; without, leaves the header's camera as it is.
    void SetCamera(bool needCamera, const CameraInfo& camera);
    bool NeedsCamera() const;
    CameraInfo GetCamera() const;

    // Sets NeedLights; with lights needed, appends them as the Lights part (which may be empty).
    void SetLights(bool needLights, std::span<const Light> lights);
    bool NeedsLights() const;
    // Copies of the lights of the Lights part; throws ko::Exception (512) when its size is not a
    // whole number of records.
    std::vector<Light> GetLights() const;

    // Appends value as compact UTF-8 JSON text in the PreDraw or Draw part. Invalid UTF-8 in a
    // string throws the JSON library's type error.
    void AppendJSONPart(Part part, const nlohmann::json& value);
    // The JSON of the PreDraw / Draw part; null when the part is empty. Text that does not parse
    // throws the JSON library's parse error.
    nlohmann::json GetPreDraw() const;
    nlohmann::json GetDraw() const;

    // The packed structs of the PackedParameters part by name; views into the blob, which must
    // outlive the table and not grow while it is used. Empty when the part is.
    ParameterPacker::UnpackedStructs UnpackParameters() const;

    // The header and parts as the render-state dump writes them, the packed structs read through
    // packer. Throws as the part readers do, and the JSON library's type error for invalid UTF-8.
    nlohmann::json ToJson(const ParameterPacker& packer) const;

private:
    nlohmann::json ParseJSONPart(Part part) const;
    void WriteSlot(Part part, uint64_t offset, uint64_t size);
    void ReadSlot(Part part, uint64_t& offset, uint64_t& size) const;
    template <typename T>
    void WriteAt(std::size_t offset, const T& value);
    template <typename T>
    T ReadAt(std::size_t offset) const;

    std::vector<unsigned char> mData;
};

} // namespace ko
