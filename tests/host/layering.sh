#!/usr/bin/env bash
# The folders of src/host include only what lies below them: each folder's
# row says which folders of src/host its files may include. Up or across is
# an error, and so is a file outside the folders or a folder with no row.
# The check is then run on a copy with an include planted in the window's
# folder, to show that it notices one.
# usage: layering.sh SRC_HOST
set -u
src=$1
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

declare -A may=(
    [present]="present"
    [session]="session present"
    [outputs]="outputs session present"
    [video]="video outputs session present"
    [window]="window present"
    [web]="web session present"
    [app]="app window video outputs session present"
)

# One line per include that points where it may not, and per file no row covers.
wrong_includes() {
    local root=$1 file folder target
    while IFS= read -r file; do
        folder=${file#"$root"/}
        folder=${folder%%/*}
        if [ "$folder" = "${file#"$root"/}" ] || [ -z "${may[$folder]+set}" ]; then
            echo "$file: not in a folder of src/host that has a row here"
            continue
        fi
        while IFS= read -r target; do
            [[ " ${may[$folder]} " == *" $target "* ]] || echo "$file: includes host/$target/ from $folder/"
        done < <(sed -n 's@^[[:space:]]*#[[:space:]]*include[[:space:]]*"host/\([^/"]*\)/.*@\1@p' "$file")
        grep -q '^[[:space:]]*#[[:space:]]*include[[:space:]]*"host/[^/"]*"' "$file" &&
            echo "$file: includes a header outside the folders of src/host"
    done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
}

found=$(wrong_includes "$src")
[ -z "$found" ] || fail "includes that point up or across:
$found"

# A planted include of the session in the window's folder is found.
cp -r "$src" "$tmp/host"
first=$(find "$tmp/host/window" -name '*.h' | sort | head -n 1)
[ -n "$first" ] || fail "no header in window/ to plant an include in"
sed -i '0,/^#include/s@^#include@#include "host/session/session.h"\n#include@' "$first"
planted=$(wrong_includes "$tmp/host")
[[ "$planted" == *"includes host/session/ from window/"* ]] || fail "a planted upward include was not found: $planted"

echo "$failures failed"
[ "$failures" = 0 ]
