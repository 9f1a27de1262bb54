#!/usr/bin/env python3
"""Compiles one HLSL entry point to SPIR-V, validates it and writes it as a uint32 array header.

Output is shown only when a step fails; then the outputs of the step are removed, so that a
failed program is built again next time.
"""
import argparse
import pathlib
import struct
import subprocess
import sys

WORDS_PER_LINE = 8


def run(command, outputs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        print(" ".join(command), file=sys.stderr)
        print(result.stdout, file=sys.stderr)
        for output in outputs:
            pathlib.Path(output).unlink(missing_ok=True)
        sys.exit(1)


def render_header(spirv, symbol):
    """The SPIR-V module as the const uint32_t array <symbol>, in the host's byte order as glslang emits it."""
    words = struct.unpack(f"={len(spirv) // 4}I", spirv)
    lines = [",".join(f"0x{word:08x}" for word in words[start:start + WORDS_PER_LINE])
             for start in range(0, len(words), WORDS_PER_LINE)]
    return f"#pragma once\nconst uint32_t {symbol}[] = {{\n\t" + ",\n\t".join(lines) + "\n};\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for option in ("glslang", "spirv-val", "stage", "entry", "source", "symbol", "spv", "header", "depfile"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--option", action="append", default=[])
    parser.add_argument("--define", action="append", default=[])
    args = parser.parse_args()

    # SPIR-V 1.4 and later would get invalid code for byte-address and structured buffers.
    compile_command = [args.glslang, "-D", "-V", "--target-env", "vulkan1.1", "-S", args.stage, "-e", args.entry,
                       *args.option, *("-D" + define for define in args.define)]
    run(compile_command + ["--depfile", args.depfile, "-o", args.spv, args.source], [args.spv, args.depfile])
    run([args.spirv_val, "--target-env", "vulkan1.1", args.spv], [args.spv, args.depfile])
    pathlib.Path(args.header).write_text(render_header(pathlib.Path(args.spv).read_bytes(), args.symbol))
    return 0


if __name__ == "__main__":
    sys.exit(main())
