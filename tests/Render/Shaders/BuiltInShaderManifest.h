#pragma once

#include <PluginBase/Render/BuiltInShaderTable.h>

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ko::test {

// The built-in shader manifest as the tests read it, and the programs of the built table.

struct ManifestBinding {
    std::string registerName; // "b0", "t1", ...
    std::uint32_t binding = 0;
    std::string type;
    std::string onlyWith;    // the binding exists only in variants with this define
    std::string onlyWithout; // ... only in variants without it
};

struct ManifestStage {
    std::string entry;
    std::array<std::uint32_t, 3> groupSize{};
    std::vector<std::uint32_t> inputComponents;
    std::vector<ManifestBinding> bindings;
};

struct ManifestShader {
    std::string name;
    std::map<std::string, ManifestStage> stages; // "vertex", "pixel", "compute"
};

const std::vector<ManifestShader>& GetManifest();
const ManifestShader& GetManifestShader(const std::string& name);

// The bindings a stage has in a variant with the given defines.
std::vector<ManifestBinding> GetVariantBindings(const ManifestStage& stage, const render::BuiltInShaderVariant& variant);

// One compiled program of the table.
struct TableProgram {
    std::string shader;
    std::size_t variantIndex = 0;
    std::string stage; // "vertex", "pixel", "compute"
    const render::BuiltInShaderVariant* variant = nullptr;
    const render::BuiltInShaderStage* code = nullptr;

    std::string Id() const; // as the build names the program: <shader>_<variant>_<vs|ps|cs>
};

std::vector<TableProgram> GetTablePrograms();

// Test parameters print as their program id.
void PrintTo(const TableProgram& program, std::ostream* stream);

// The program's SPIR-V file as the build validated it.
std::vector<std::uint32_t> ReadValidatedProgram(const TableProgram& program);

} // namespace ko::test
