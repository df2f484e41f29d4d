#!/usr/bin/env bash
# scripts/deps.sh for a user who is not root, on a machine with nothing
# installed: each script stops with one `apt-get install` line, to run as root
# or with sudo (not every system has sudo), that names every package it needs once (npm too, when there is no npm command),
# and the README's line for the home-folder install is the one deps.sh gives.
# A stand-in dpkg-query knows no package and a stand-in id says uid 1000; the
# PATH holds nothing else but the few tools the scripts use on the way.
# usage: deps_script.sh SOURCE_DIR
set -u
source_dir="$1"
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
mkdir -p "$tmp/tree/scripts" "$tmp/bin"
cp "$source_dir"/scripts/{deps,run,test,package,web,fuzz}.sh "$tmp/tree/scripts/"
printf '#!/bin/sh\nexit 1\n' >"$tmp/bin/dpkg-query"
printf '#!/bin/sh\necho 1000\n' >"$tmp/bin/id"
chmod +x "$tmp/bin/dpkg-query" "$tmp/bin/id"
for tool in dirname awk nproc tr paste; do ln -s "$(command -v "$tool")" "$tmp/bin/$tool"; done
bash=$(command -v bash) timeout=$(command -v timeout)
deps() { bounded 20 bash "$source_dir/scripts/deps.sh" --print "$@"; }

# script (with its arguments, joined by commas), then the lists it needs
while read -r script lists; do
    IFS=, read -ra command <<<"$script"
    script=${command[0]}
    (cd "$tmp" && PATH="$tmp/bin" "$timeout" -k 5 20 "$bash" "tree/scripts/${command[@]}" >"$tmp/out" 2>"$tmp/err")
    got=$?
    [ "$got" = 1 ] || fail "$script exits $got, not 1, when packages are missing"
    lines=$(grep -c "apt-get install" "$tmp/err")
    [ "$lines" = 1 ] || { fail "$script asks for packages in $lines lines, not one:"; cat "$tmp/err"; continue; }
    grep -q "as root, or with sudo" "$tmp/err" || fail "$script does not say to install as root, or with sudo: $(cat "$tmp/err")"
    grep -q "sudo apt-get" "$tmp/err" && fail "$script gives a sudo line, which a system without sudo cannot run"
    read -ra asked <<<"$(sed -n 's/^  apt-get install -y //p' "$tmp/err")"
    [ "$(printf '%s\n' "${asked[@]}" | sort | uniq -d)" = "" ] || fail "$script names a package twice: ${asked[*]}"
    # shellcheck disable=SC2086
    read -ra expected <<<"$(deps $lists)"
    [[ $script == test.sh ]] && expected+=(npm)
    [ "$(printf '%s\n' "${asked[@]}" | sort)" = "$(printf '%s\n' "${expected[@]}" | sort)" ] ||
        fail "$script asks for '${asked[*]}', not '${expected[*]}'"
done <<'EOF'
run.sh build manual
test.sh build test package package-test web web-test
package.sh build package
web.sh web
fuzz.sh,rle,1 build fuzz
EOF

# The README's one line for the home-folder install.
readme=$(grep -x 'sudo apt-get install [a-z0-9 +.-]*' "$source_dir/README.md")
[ "$readme" = "sudo apt-get install $(deps build manual)" ] ||
    fail "the README's apt-get line '$readme' is not 'sudo apt-get install $(deps build manual)'"

# An unknown list is a usage error.
deps build nosuch >/dev/null 2>&1
[ $? = 2 ] || fail "deps.sh --print with an unknown list does not exit 2"

[ "$failures" = 0 ] && echo "deps.sh: one line with every package, once"
[ "$failures" = 0 ]
