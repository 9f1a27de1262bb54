#!/usr/bin/env python3
"""Expands the built-in shader manifest into the build rules and the C++ table.

Writes into the output directory:
  Programs.cmake          one ko_compile_shader_program() call per variant and stage
  BuiltInShaderTable.cpp  the table behind ko::render::GetBuiltInShaderTable()
A file is rewritten only when its content changes, so that an unchanged manifest triggers no rebuild.
"""
import argparse
import itertools
import json
import pathlib
import re
import sys

STAGES = {  # manifest key: (glslang stage, program suffix, table field)
    "vertex": ("vert", "vs", "mVertex"),
    "pixel": ("frag", "ps", "mPixel"),
    "compute": ("comp", "cs", "mCompute"),
}
BINDING_TYPES = {
    "ConstantBuffer", "Texture2D", "Texture2DArray", "RWTexture2DArray", "Sampler",
    "ByteAddressBuffer", "RWByteAddressBuffer", "StructuredBuffer", "RWStructuredBuffer",
}
SHADER_KEYS = {"name", "source", "sourceDefines", "options", "variants", "defineAxes"} | set(STAGES)
STAGE_KEYS = {"entry", "groupSize", "inputs", "bindings"}
BINDING_KEYS = {"register", "binding", "type", "if", "unless"}
IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
REGISTER = re.compile(r"^[btus][0-9]+$")


class ManifestError(Exception):
    pass


def parse_define(text):
    name, _, value = text.partition("=")
    if not IDENTIFIER.match(name):
        raise ManifestError(f"invalid define '{text}'")
    return name, value if "=" in text else "1"


def expand_variants(shader):
    """The define maps of a shader's variants, in registration order."""
    if ("variants" in shader) == ("defineAxes" in shader):
        raise ManifestError(f"{shader['name']}: give either 'variants' or 'defineAxes'")
    if "variants" in shader:
        sets = shader["variants"]
    else:
        sets = [[text for text in combination if text] for combination in itertools.product(*shader["defineAxes"])]
    variants = [dict(parse_define(text) for text in texts) for texts in sets]
    keys = [tuple(sorted(variant.items())) for variant in variants]
    if len(set(keys)) != len(keys):
        raise ManifestError(f"{shader['name']}: a define set occurs twice")
    return variants


def check_keys(what, obj, allowed):
    unknown = set(obj) - allowed
    if unknown:
        raise ManifestError(f"{what}: unknown keys {sorted(unknown)}")


def check_shader(shader):
    check_keys(shader.get("name", "shader"), shader, SHADER_KEYS)
    name = shader["name"]
    if not IDENTIFIER.match(name):
        raise ManifestError(f"invalid shader name '{name}'")
    stages = [stage for stage in STAGES if stage in shader]
    if stages not in (["compute"], ["vertex", "pixel"]):
        raise ManifestError(f"{name}: needs a compute stage, or a vertex and a pixel stage")
    for stage in stages:
        description = shader[stage]
        check_keys(f"{name}.{stage}", description, STAGE_KEYS)
        if not IDENTIFIER.match(description["entry"]):
            raise ManifestError(f"{name}.{stage}: invalid entry point")
        if (stage == "compute") != ("groupSize" in description):
            raise ManifestError(f"{name}.{stage}: compute stages, and only they, have a group size")
        if (stage == "vertex") != ("inputs" in description):
            raise ManifestError(f"{name}.{stage}: vertex stages, and only they, list their inputs")
        for binding in description["bindings"]:
            check_keys(f"{name}.{stage} binding", binding, BINDING_KEYS)
            if not REGISTER.match(binding["register"]) or binding["type"] not in BINDING_TYPES:
                raise ManifestError(f"{name}.{stage}: invalid binding {binding}")


def load_manifest(path):
    manifest = json.loads(pathlib.Path(path).read_text())
    shaders = manifest["shaders"]
    names = [shader["name"] for shader in shaders]
    if len(set(names)) != len(names):
        raise ManifestError("a shader name occurs twice")
    for shader in shaders:
        check_shader(shader)
    return shaders


def programs(shaders):
    """Every compiled program: (shader, variant index, variant defines, stage key, program id)."""
    for shader in shaders:
        for index, variant in enumerate(expand_variants(shader)):
            for stage in STAGES:
                if stage in shader:
                    yield shader, index, variant, stage, f"{shader['name']}_{index}_{STAGES[stage][1]}"


def cmake_quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def render_cmake(shaders, source_dir, target, program_dir):
    lines = ["# Generated from the built-in shader manifest; do not edit."]
    for shader, _, variant, stage, program in programs(shaders):
        defines = list(shader.get("sourceDefines", [])) + [f"{name}={value}" for name, value in variant.items()]
        options = list(shader.get("options", []))
        if stage == "vertex":
            # The vertex shaders are written for Direct3D's clip space, whose y axis points up.
            options.append("--iy")
        source = (pathlib.Path(source_dir) / shader["source"]).as_posix()
        args = {
            "TARGET": target,
            "OUTPUT_DIR": program_dir,
            "STAGE": STAGES[stage][0],
            "ENTRY": shader[stage]["entry"],
            "SOURCE": source,
            "SYMBOL": f"kShader_{program}",
        }
        lines.append("ko_compile_shader_program(" + cmake_quote(program)
                     + "".join(f" {key} {cmake_quote(value)}" for key, value in args.items())
                     + " OPTIONS " + " ".join(cmake_quote(o) for o in options)
                     + " DEFINES " + " ".join(cmake_quote(d) for d in defines) + ")")
    return "\n".join(lines) + "\n"


def cpp_string(text):
    return json.dumps(text)


def render_table(shaders):
    all_programs = list(programs(shaders))
    out = [
        "// Generated from the built-in shader manifest; do not edit.",
        "#include <PluginBase/Render/BuiltInShaderTable.h>",
        "",
        "#include <stdint.h>",
        "",
        "namespace ko::render",
        "{",
        "namespace",
        "{",
    ]
    out += [f'#include "Programs/{program}.h"' for _, _, _, _, program in all_programs]
    out.append("")
    stage_of = {(shader["name"], index, stage): program for shader, index, _, stage, program in all_programs}
    for shader in shaders:
        name = shader["name"]
        variants = expand_variants(shader)
        for index, variant in enumerate(variants):
            if variant:
                pairs = ", ".join(f"{{{cpp_string(k)}, {cpp_string(v)}}}" for k, v in sorted(variant.items()))
                out.append(f"constexpr BuiltInShaderDefine kDefines_{name}_{index}[] = {{{pairs}}};")
        out.append(f"constexpr BuiltInShaderVariant kVariants_{name}[] = {{")
        for index, variant in enumerate(variants):
            fields = [f"kDefines_{name}_{index}" if variant else "{}"]
            for stage in STAGES:
                program = stage_of.get((name, index, stage))
                if program:
                    symbol = f"kShader_{program}"
                    fields.append(f"{{{cpp_string(shader[stage]['entry'])}, {symbol}, sizeof({symbol})}}")
                else:
                    fields.append("{}")
            out.append("    {" + ", ".join(fields) + "},")
        out.append("};")
    out.append("")
    out.append("constexpr BuiltInShader kBuiltInShaders[] = {")
    out += [f"    {{{cpp_string(shader['name'])}, kVariants_{shader['name']}}}," for shader in shaders]
    out += [
        "};",
        "} // namespace",
        "",
        "std::span<const BuiltInShader> GetBuiltInShaderTable()",
        "{",
        "    return kBuiltInShaders;",
        "}",
        "} // namespace ko::render",
    ]
    return "\n".join(out) + "\n"


def write_if_changed(path, text):
    path = pathlib.Path(path)
    if path.exists() and path.read_text() == text:
        return
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--output-dir", required=True)
    parser.add_argument("--target", required=True, help="the target that compiles the table and the programs")
    args = parser.parse_args()
    try:
        shaders = load_manifest(args.manifest)
        output = pathlib.Path(args.output_dir)
        write_if_changed(output / "Programs.cmake", render_cmake(shaders, args.source_dir, args.target,
                                                                    (output / "Programs").as_posix()))
        write_if_changed(output / "BuiltInShaderTable.cpp", render_table(shaders))
    except (ManifestError, KeyError, TypeError, ValueError) as error:
        print(f"{args.manifest}: {error!r}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
