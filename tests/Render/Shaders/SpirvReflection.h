#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ko::test {

// What the tests need to know of a SPIR-V module: its entry points, the compute group size, the
// descriptor bindings with the layout of uniform blocks, and the located stage inputs.

enum class ExecutionModel : std::uint32_t { Vertex = 0, Fragment = 4, GLCompute = 5 };

enum class DescriptorKind { UniformBuffer, StorageBuffer, SampledImage, StorageImage, Sampler };

struct BlockMember {
    std::string name;
    std::uint32_t offset = 0;
    std::uint32_t size = 0; // bytes of a scalar, vector or matrix member; 0 for other types
    std::vector<BlockMember> members; // of a struct member, with offsets inside the struct
};

struct DescriptorBinding {
    std::uint32_t set = 0;
    std::uint32_t binding = 0;
    DescriptorKind kind = DescriptorKind::UniformBuffer;
    bool readOnly = false;        // buffers whose members are all NonWritable
    bool arrayed = false;         // images
    std::uint32_t imageFormat = 0; // images; 0 is Unknown
    std::vector<BlockMember> members; // uniform and storage blocks, in declaration order
};

struct EntryPoint {
    ExecutionModel model = ExecutionModel::GLCompute;
    std::string name;
    std::vector<std::uint32_t> interfaceIds;
};

struct StageInput {
    std::uint32_t location = 0;
    std::uint32_t components = 0;
};

struct SpirvModule {
    std::uint32_t version = 0;
    std::vector<EntryPoint> entryPoints;
    std::optional<std::array<std::uint32_t, 3>> localSize;
    std::vector<DescriptorBinding> bindings; // sorted by set, then binding
    std::vector<StageInput> inputs;          // of the entry points' interfaces, sorted by location
};

// Throws std::runtime_error for a module that is not well-formed SPIR-V.
SpirvModule ReflectSpirv(std::span<const std::uint32_t> words);

} // namespace ko::test
