/*
 * Reads a SPIR-V word stream just far enough to describe a program's entry points, compute group
 * size, descriptor bindings and vertex inputs. SplitInstructions cuts the words after the header
 * into views of opcode plus operands. Record stores entry points and local size straight into the
 * SpirvModule result, and files types, variables, decorations and member names into a Module keyed
 * by result id. Only after that full pass do CollectBindings and CollectInputs join these maps,
 * because a module's decorations come before the types and variables they name. Results are sorted
 * so callers can pair them by index.
 */
#include "Render/Shaders/SpirvReflection.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

namespace ko::test {
namespace {

constexpr std::uint32_t kMagic = 0x07230203;
// Magic, version, generator, bound and schema come before the first instruction.
constexpr std::size_t kHeaderWords = 5;

// Opcode values as the SPIR-V specification defines them; only the ones this reflection reads are
// listed.
enum Op : std::uint32_t {
    OpMemberName = 6,
    OpEntryPoint = 15,
    OpExecutionMode = 16,
    OpTypeVoid = 19,
    OpTypeInt = 21,
    OpTypeFloat = 22,
    OpTypeVector = 23,
    OpTypeMatrix = 24,
    OpTypeImage = 25,
    OpTypeSampler = 26,
    OpTypeStruct = 30,
    OpTypePointer = 32,
    OpTypeFunction = 33,
    OpVariable = 59,
    OpDecorate = 71,
    OpMemberDecorate = 72,
};

enum Decoration : std::uint32_t {
    DecorationBlock = 2,
    DecorationBufferBlock = 3,
    DecorationBuiltIn = 11,
    DecorationNonWritable = 24,
    DecorationLocation = 30,
    DecorationBinding = 33,
    DecorationDescriptorSet = 34,
    DecorationOffset = 35,
};

enum StorageClass : std::uint32_t {
    StorageUniformConstant = 0,
    StorageInput = 1,
    StorageUniform = 2,
    StorageStorageBuffer = 12,
};

constexpr std::uint32_t kExecutionModeLocalSize = 17;

struct Instruction {
    std::uint32_t opcode;
    // A view into the caller's words, valid only as long as those words are.
    std::span<const std::uint32_t> operands;
};

struct Type {
    std::uint32_t opcode = 0;
    // The operands after the result id; the result id itself is the key in Module::types.
    std::vector<std::uint32_t> operands;
};

// Everything the module says, keyed by result id.
struct Module {
    std::map<std::uint32_t, Type> types;
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> variables; // id: pointer type, storage class
    // Target id, then decoration, then that decoration's literal operands.
    std::map<std::uint32_t, std::map<std::uint32_t, std::vector<std::uint32_t>>> decorations;
    // Keyed by struct id and member index.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::map<std::uint32_t, std::vector<std::uint32_t>>> memberDecorations;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> memberNames;
};

std::string ReadString(std::span<const std::uint32_t> words, std::size_t& wordsUsed)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        for (int byte = 0; byte < 4; ++byte) {
            // Characters are packed four per word, low byte first. The word holding the
            // terminating zero counts as used, so "main" takes 2 words: four characters, then a
            // word holding the zero.
            char c = static_cast<char>((words[i] >> (8 * byte)) & 0xFF);
            if (c == '\0') {
                wordsUsed = i + 1;
                return text;
            }
            text.push_back(c);
        }
    }
    throw std::runtime_error("Unterminated string literal");
}

std::vector<Instruction> SplitInstructions(std::span<const std::uint32_t> words)
{
    if (words.size() < kHeaderWords || words[0] != kMagic) {
        throw std::runtime_error("Not a SPIR-V module");
    }
    std::vector<Instruction> instructions;
    for (std::size_t at = kHeaderWords; at < words.size();) {
        // The high half of the first word is the instruction's word count, including that word;
        // the low half is its opcode. A count of zero would never advance the loop, so it is
        // rejected.
        std::uint32_t count = words[at] >> 16;
        if (count == 0 || at + count > words.size()) {
            throw std::runtime_error("Truncated instruction");
        }
        instructions.push_back({words[at] & 0xFFFF, words.subspan(at + 1, count - 1)});
        at += count;
    }
    return instructions;
}

void Require(const Instruction& instruction, std::size_t operands)
{
    if (instruction.operands.size() < operands) {
        throw std::runtime_error("Instruction " + std::to_string(instruction.opcode) + " has too few operands");
    }
}

bool HasDecoration(const Module& module, std::uint32_t id, std::uint32_t decoration)
{
    auto found = module.decorations.find(id);
    return found != module.decorations.end() && found->second.contains(decoration);
}

std::optional<std::uint32_t> GetDecoration(const Module& module, std::uint32_t id, std::uint32_t decoration)
{
    auto found = module.decorations.find(id);
    // Returns only the first literal of the decoration, which is all that Binding, DescriptorSet
    // and Location carry.
    if (found == module.decorations.end() || !found->second.contains(decoration) || found->second.at(decoration).empty()) {
        return std::nullopt;
    }
    return found->second.at(decoration)[0];
}

const Type& GetType(const Module& module, std::uint32_t id)
{
    auto found = module.types.find(id);
    if (found == module.types.end()) {
        throw std::runtime_error("Unknown type id " + std::to_string(id));
    }
    return found->second;
}

std::uint32_t GetTypeSize(const Module& module, std::uint32_t id)
{
    const Type& type = GetType(module, id);
    switch (type.opcode) {
    case OpTypeInt:
    case OpTypeFloat:
        // Converts a width in bits to bytes, so a 32-bit float is 4. A vector or matrix multiplies
        // its component or column size by the count, so a 4-vector of floats gives 16. Other
        // types, such as structs and arrays, give 0.
        return type.operands.at(0) / 8;
    case OpTypeVector:
    case OpTypeMatrix:
        return GetTypeSize(module, type.operands.at(0)) * type.operands.at(1);
    default:
        return 0;
    }
}

std::uint32_t GetComponentCount(const Module& module, std::uint32_t id)
{
    const Type& type = GetType(module, id);
    return type.opcode == OpTypeVector ? type.operands.at(1) : 1;
}

std::vector<BlockMember> GetBlockMembers(const Module& module, std::uint32_t structId, bool& allNonWritable)
{
    const Type& type = GetType(module, structId);
    std::vector<BlockMember> members;
    // True only when the struct has members and each one is decorated NonWritable; an empty struct
    // counts as writable.
    allNonWritable = !type.operands.empty();
    for (std::uint32_t index = 0; index < type.operands.size(); ++index) {
        BlockMember member;
        auto key = std::make_pair(structId, index);
        if (auto name = module.memberNames.find(key); name != module.memberNames.end()) {
            member.name = name->second;
        }
        auto decorations = module.memberDecorations.find(key);
        bool nonWritable = false;
        if (decorations != module.memberDecorations.end()) {
            if (auto offset = decorations->second.find(DecorationOffset); offset != decorations->second.end()) {
                member.offset = offset->second.at(0);
            }
            nonWritable = decorations->second.contains(DecorationNonWritable);
        }
        allNonWritable = allNonWritable && nonWritable;
        member.size = GetTypeSize(module, type.operands[index]);
        // A nested struct gets its own member list and size 0; its writability does not affect the
        // outer result.
        if (GetType(module, type.operands[index]).opcode == OpTypeStruct) {
            bool nestedNonWritable = false;
            member.members = GetBlockMembers(module, type.operands[index], nestedNonWritable);
        }
        members.push_back(member);
    }
    return members;
}

DescriptorBinding DescribeResource(const Module& module, std::uint32_t storageClass, std::uint32_t typeId)
{
    DescriptorBinding binding;
    const Type& type = GetType(module, typeId);
    switch (type.opcode) {
    case OpTypeStruct: {
        bool bufferBlock = HasDecoration(module, typeId, DecorationBufferBlock);
        // A storage buffer is either in StorageBuffer storage or, in the older form, in Uniform
        // storage with a BufferBlock struct; everything else is a uniform buffer.
        bool storage = storageClass == StorageStorageBuffer || (storageClass == StorageUniform && bufferBlock);
        binding.kind = storage ? DescriptorKind::StorageBuffer : DescriptorKind::UniformBuffer;
        binding.members = GetBlockMembers(module, typeId, binding.readOnly);
        // Uniform buffers are always read-only; storage buffers are read-only only when every
        // member is NonWritable.
        binding.readOnly = binding.readOnly || !storage;
        return binding;
    }
    case OpTypeImage:
        // Operands: sampled type, dim, depth, arrayed, multisampled, sampled, format.
        binding.kind = type.operands.at(5) == 2 ? DescriptorKind::StorageImage : DescriptorKind::SampledImage;
        binding.arrayed = type.operands.at(3) == 1;
        binding.imageFormat = type.operands.at(6);
        binding.readOnly = binding.kind == DescriptorKind::SampledImage;
        return binding;
    case OpTypeSampler:
        binding.kind = DescriptorKind::Sampler;
        binding.readOnly = true;
        return binding;
    default:
        throw std::runtime_error("Unsupported resource type " + std::to_string(type.opcode));
    }
}

void Record(Module& module, SpirvModule& result, const Instruction& instruction)
{
    const auto& operands = instruction.operands;
    switch (instruction.opcode) {
    case OpEntryPoint: {
        Require(instruction, 3);
        EntryPoint entry;
        // Operands are the execution model, the function id and the name string, followed by
        // interface variable ids after the name's words.
        entry.model = static_cast<ExecutionModel>(operands[0]);
        std::size_t nameWords = 0;
        entry.name = ReadString(operands.subspan(2), nameWords);
        auto interfaceIds = operands.subspan(2 + nameWords);
        entry.interfaceIds.assign(interfaceIds.begin(), interfaceIds.end());
        result.entryPoints.push_back(std::move(entry));
        break;
    }
    case OpExecutionMode:
        Require(instruction, 2);
        // Other execution modes are ignored; LocalSize carries x, y and z after the entry id and
        // the mode.
        if (operands[1] == kExecutionModeLocalSize) {
            Require(instruction, 5);
            result.localSize = std::array<std::uint32_t, 3>{operands[2], operands[3], operands[4]};
        }
        break;
    case OpMemberName: {
        Require(instruction, 3);
        std::size_t nameWords = 0;
        module.memberNames[{operands[0], operands[1]}] = ReadString(operands.subspan(2), nameWords);
        break;
    }
    case OpVariable:
        Require(instruction, 3);
        // OpVariable operands are result type, result id and storage class; the entry is stored
        // under the result id.
        module.variables[operands[1]] = {operands[0], operands[2]};
        break;
    case OpDecorate:
        Require(instruction, 2);
        // A repeated decoration on the same id replaces the earlier literals.
        module.decorations[operands[0]][operands[1]].assign(operands.begin() + 2, operands.end());
        break;
    case OpMemberDecorate:
        Require(instruction, 3);
        module.memberDecorations[{operands[0], operands[1]}][operands[2]].assign(operands.begin() + 3, operands.end());
        break;
    default:
        // Every opcode from OpTypeVoid to OpTypeFunction, pointers included, is stored as a type
        // keyed by its result id.
        if (instruction.opcode >= OpTypeVoid && instruction.opcode <= OpTypeFunction) {
            Require(instruction, 1);
            module.types[operands[0]] = Type{instruction.opcode, {operands.begin() + 1, operands.end()}};
        }
        break;
    }
}

std::uint32_t GetPointee(const Module& module, std::uint32_t pointerType)
{
    const Type& pointer = GetType(module, pointerType);
    if (pointer.opcode != OpTypePointer) {
        throw std::runtime_error("Variable without a pointer type");
    }
    // For OpTypePointer, the stored operands are the storage class and then the pointee type.
    return pointer.operands.at(1);
}

void CollectBindings(const Module& module, SpirvModule& result)
{
    for (const auto& [id, variable] : module.variables) {
        auto bindingNumber = GetDecoration(module, id, DecorationBinding);
        // Variables without a Binding decoration, such as stage inputs, are not descriptors.
        if (!bindingNumber) {
            continue;
        }
        DescriptorBinding binding = DescribeResource(module, variable.second, GetPointee(module, variable.first));
        binding.binding = *bindingNumber;
        // A missing DescriptorSet counts as set 0.
        binding.set = GetDecoration(module, id, DecorationDescriptorSet).value_or(0);
        result.bindings.push_back(std::move(binding));
    }
    // Sorted by set and then binding, whatever the order of ids in the module.
    std::sort(result.bindings.begin(), result.bindings.end(),
              [](const auto& a, const auto& b) { return std::tie(a.set, a.binding) < std::tie(b.set, b.binding); });
}

void CollectInputs(const Module& module, SpirvModule& result)
{
    // The union of all entry points' interfaces; a set is used so a variable shared by two entry
    // points is counted once.
    std::set<std::uint32_t> interfaceIds;
    for (const EntryPoint& entry : result.entryPoints) {
        interfaceIds.insert(entry.interfaceIds.begin(), entry.interfaceIds.end());
    }
    for (std::uint32_t id : interfaceIds) {
        auto variable = module.variables.find(id);
        // Only user inputs are kept: non-Input variables and built-ins are skipped, so every
        // remaining input must have a Location.
        if (variable == module.variables.end() || variable->second.second != StorageInput ||
            HasDecoration(module, id, DecorationBuiltIn)) {
            continue;
        }
        auto location = GetDecoration(module, id, DecorationLocation);
        if (!location) {
            throw std::runtime_error("Stage input without a location");
        }
        // The pointee's component count: a vector's size, or 1 for anything else.
        result.inputs.push_back({*location, GetComponentCount(module, GetPointee(module, variable->second.first))});
    }
    std::sort(result.inputs.begin(), result.inputs.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
}

} // namespace

SpirvModule ReflectSpirv(std::span<const std::uint32_t> words)
{
    SpirvModule result;
    Module module;
    for (const Instruction& instruction : SplitInstructions(words)) {
        Record(module, result, instruction);
    }
    // Safe to read here because SplitInstructions has already checked that the module has at least
    // the header words.
    result.version = words[1];
    CollectBindings(module, result);
    CollectInputs(module, result);
    return result;
}

} // namespace ko::test
