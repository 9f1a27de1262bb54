/*
 * Loads the JSON shader manifest named by the build into ManifestShader records, and lists the
 * compiled programs of the built-in shader table, so tests can compare the two. GetManifest parses
 * the file once, on first use, and every lookup shares that cached vector. GetVariantBindings then
 * narrows a stage's bindings to those whose "if" and "unless" defines fit one table variant.
 * GetTablePrograms walks the table and yields one TableProgram per stage that has an entry point.
 * Its Id also names the SPIR-V file that ReadValidatedProgram opens from the build's program
 * directory.
 */
#include "Render/Shaders/BuiltInShaderManifest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ko::test {
namespace {

// Stage keys as they appear in the manifest and in TableProgram::stage, each paired with the
// suffix that Id appends; these three are the only stages the loader looks for.
constexpr std::array<std::pair<const char*, const char*>, 3> kStageSuffixes{
    {{"vertex", "vs"}, {"pixel", "ps"}, {"compute", "cs"}}};

ManifestBinding ReadBinding(const nlohmann::json& json)
{
    ManifestBinding binding;
    binding.registerName = json.at("register").get<std::string>();
    // Without "binding", the number after the register's first character is used, so "t1" gives 1.
    // The default is computed before value() is called, so the register must carry that number
    // even when "binding" is present, and an empty register makes substr throw.
    binding.binding = json.value("binding", static_cast<std::uint32_t>(std::stoul(binding.registerName.substr(1))));
    binding.type = json.at("type").get<std::string>();
    // A missing "if" or "unless" leaves the field empty, which GetVariantBindings reads as no
    // condition.
    binding.onlyWith = json.value("if", std::string{});
    binding.onlyWithout = json.value("unless", std::string{});
    return binding;
}

ManifestStage ReadStage(const nlohmann::json& json)
{
    ManifestStage stage;
    stage.entry = json.at("entry").get<std::string>();
    // Without "groupSize" the array stays all zero, which is what graphics stages have.
    if (json.contains("groupSize")) {
        stage.groupSize = json.at("groupSize").get<std::array<std::uint32_t, 3>>();
    }
    // "inputs" may be left out, but "bindings" is required: at() throws if it is missing.
    for (const auto& input : json.value("inputs", nlohmann::json::array())) {
        stage.inputComponents.push_back(input.at("components").get<std::uint32_t>());
    }
    for (const auto& binding : json.at("bindings")) {
        stage.bindings.push_back(ReadBinding(binding));
    }
    return stage;
}

std::vector<ManifestShader> LoadManifest()
{
    // KO_BUILT_IN_SHADER_MANIFEST must be a string literal, because it is also pasted into the
    // error message by literal concatenation.
    std::ifstream file(KO_BUILT_IN_SHADER_MANIFEST);
    if (!file) {
        throw std::runtime_error("Cannot open " KO_BUILT_IN_SHADER_MANIFEST);
    }
    const nlohmann::json manifest = nlohmann::json::parse(file);
    std::vector<ManifestShader> shaders;
    for (const auto& json : manifest.at("shaders")) {
        ManifestShader shader;
        shader.name = json.at("name").get<std::string>();
        // Keys other than the three stage names are ignored.
        for (const auto& [stage, suffix] : kStageSuffixes) {
            if (json.contains(stage)) {
                shader.stages[stage] = ReadStage(json.at(stage));
            }
        }
        shaders.push_back(std::move(shader));
    }
    return shaders;
}

bool HasDefine(const render::BuiltInShaderVariant& variant, const std::string& name)
{
    return std::any_of(variant.mDefines.begin(), variant.mDefines.end(),
                       [&](const auto& define) { return define.mName == name; });
}

} // namespace

const std::vector<ManifestShader>& GetManifest()
{
    // A function-local static is initialized once and thread-safely; if LoadManifest throws, the
    // next call tries again.
    static const std::vector<ManifestShader> manifest = LoadManifest();
    return manifest;
}

const ManifestShader& GetManifestShader(const std::string& name)
{
    const auto& manifest = GetManifest();
    // Linear search; if a name occurs twice, the first entry wins.
    auto found = std::find_if(manifest.begin(), manifest.end(), [&](const auto& shader) { return shader.name == name; });
    if (found == manifest.end()) {
        throw std::runtime_error("No manifest entry for " + name);
    }
    return *found;
}

std::vector<ManifestBinding> GetVariantBindings(const ManifestStage& stage, const render::BuiltInShaderVariant& variant)
{
    std::vector<ManifestBinding> bindings;
    std::copy_if(stage.bindings.begin(), stage.bindings.end(), std::back_inserter(bindings), [&](const auto& binding) {
        // A binding is kept when its "if" define is present (or none is given) and its "unless"
        // define is absent.
        return (binding.onlyWith.empty() || HasDefine(variant, binding.onlyWith)) &&
               (binding.onlyWithout.empty() || !HasDefine(variant, binding.onlyWithout));
    });
    // Ordered by binding number so tests can pair it index by index with reflected bindings, which
    // are sorted the same way.
    std::sort(bindings.begin(), bindings.end(), [](const auto& a, const auto& b) { return a.binding < b.binding; });
    return bindings;
}

std::string TableProgram::Id() const
{
    // The stage must be one of the three names in kStageSuffixes. For example, CopyNativeTexture
    // with variant 1 and stage compute gives "CopyNativeTexture_1_cs".
    auto suffix = std::find_if(kStageSuffixes.begin(), kStageSuffixes.end(), [&](const auto& s) { return stage == s.first; });
    return shader + "_" + std::to_string(variantIndex) + "_" + suffix->second;
}

void PrintTo(const TableProgram& program, std::ostream* stream)
{
    *stream << program.Id();
}

std::vector<TableProgram> GetTablePrograms()
{
    std::vector<TableProgram> programs;
    for (const auto& shader : render::GetBuiltInShaderTable()) {
        for (std::size_t index = 0; index < shader.mVariants.size(); ++index) {
            const auto& variant = shader.mVariants[index];
            // Order is table order, then variant index, then vertex, pixel, compute. Stages with
            // an empty entry point are skipped, so a graphics variant yields two programs and a
            // compute variant one.
            for (const auto& [stage, code] : {std::pair{"vertex", &variant.mVertex}, std::pair{"pixel", &variant.mPixel},
                                              std::pair{"compute", &variant.mCompute}}) {
                if (!code->mEntryPoint.empty()) {
                    programs.push_back({std::string(shader.mName), index, stage, &variant, code});
                }
            }
        }
    }
    return programs;
}

std::vector<std::uint32_t> ReadValidatedProgram(const TableProgram& program)
{
    std::string path = std::string(KO_BUILT_IN_SHADER_PROGRAM_DIR) + "/" + program.Id() + ".spv";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("Cannot open " + path);
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Only whole words are copied: a 22-byte file gives 5 words from its first 20 bytes, and then
    // the size check below throws. Words keep the host's byte order.
    std::vector<std::uint32_t> words(bytes.size() / sizeof(std::uint32_t));
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(words.size() * sizeof(std::uint32_t)),
              reinterpret_cast<char*>(words.data()));
    if (words.size() * sizeof(std::uint32_t) != bytes.size()) {
        throw std::runtime_error(path + " is not a whole number of words");
    }
    return words;
}

} // namespace ko::test
