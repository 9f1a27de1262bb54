#!/bin/sh
# Checks that a shared object's dynamic symbol table defines exactly the given names, whatever
# their kinds (functions, objects, weak or unique symbols): check_module_exports.sh <module> <name>...
set -eu
module=$1
shift
expected=$(printf '%s\n' "$@" | sort)
defined=$(nm -D --defined-only "$module")
actual=$(printf '%s\n' "$defined" | awk 'NF { print $NF }' | sort)
if [ "$actual" != "$expected" ]; then
    echo "$module: the exported names differ from the list" >&2
    printf '%s\n' "$actual" | grep -vxF -e "$expected" | sed 's/^/  not listed: /' >&2 || true
    printf '%s\n' "$expected" | grep -vxF -e "$actual" | sed 's/^/  missing: /' >&2 || true
    exit 1
fi
