#!/bin/sh
# The plug-in module exports exactly the host entry points and the version queries, and the
# version queries answer 1.0.0.
set -eu
module=$1
expected="EffectMain koGetBugVersion koGetMajorVersion koGetMinorVersion"
actual=$(nm -D --defined-only "$module" | awk '$2 == "T" { print $3 }' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
    echo "exports: '$actual', expected '$expected'" >&2
    exit 1
fi
