#!/usr/bin/env python3
"""Compiles one HLSL entry point to SPIR-V, validates it and writes it as a uint32 array header.

Output is shown only when a step fails; then the outputs of the step are removed, so that a
failed program is built again next time.
"""
import argparse
import pathlib
import subprocess
import sys


def run(command, outputs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        print(" ".join(command), file=sys.stderr)
        print(result.stdout, file=sys.stderr)
        for output in outputs:
            pathlib.Path(output).unlink(missing_ok=True)
        sys.exit(1)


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
    run(compile_command + ["--vn", args.symbol, "-o", args.header, args.source], [args.spv, args.depfile, args.header])
    return 0


if __name__ == "__main__":
    sys.exit(main())
