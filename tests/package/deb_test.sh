#!/usr/bin/env bash
# The Debian package as apt would install it: unpacked into a scratch folder,
# its files, its declared dependencies, and the unpacked program and manual
# page working away from the build tree; lintian's verdict on it, its licence
# and changelog, and its AppStream metadata.
# usage: deb_test.sh PACKAGE.deb SOURCE_DIR
set -u
deb=$(realpath "$1") src=$(realpath "$2")
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
root=$tmp/root

dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb cannot unpack $deb"; exit 1; }

# The file list: exactly these, plus one icon per size the forge drew.
expected=(usr/games/oddball usr/lib/oddball/liboddball-window.so usr/share/man/man6/oddball.6.gz usr/share/applications/oddball.desktop
          usr/share/doc/oddball/README.md usr/share/doc/oddball/copyright usr/share/doc/oddball/changelog.gz
          usr/share/lintian/overrides/oddball usr/share/metainfo/org.example.oddball.metainfo.xml)
for png in "$src"/docs/*.png; do expected+=("usr/share/doc/oddball/docs/$(basename "$png")"); done
for icon in "$src"/assets/icon/oddball-*.png; do
    [ -e "$icon" ] || continue
    n=$(basename "$icon" .png); n=${n#oddball-}
    expected+=("usr/share/icons/hicolor/${n}x$n/apps/oddball.png")
done
(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$tmp/files"
printf '%s\n' "${expected[@]}" | sort >"$tmp/expected"
diff -u "$tmp/expected" "$tmp/files" >"$tmp/diff" || { fail "the package's files differ from the list:"; cat "$tmp/diff"; }

# Each icon is a picture of the size its folder says.
for icon in "$root"/usr/share/icons/hicolor/*/apps/oddball.png; do
    [ -e "$icon" ] || continue
    size=$(basename "$(dirname "$(dirname "$icon")")")
    file -b "$icon" | grep -q "^PNG image data, ${size/x/ x }," || fail "$size icon is $(file -b "$icon")"
done

# Nothing the program loads points back into the source or the build tree.
for tree in "$src" "$(dirname "$deb")"; do
    ! grep -rlF "$tree/" "$root/usr/games" "$root/usr/lib" "$root/usr/share/applications" "$root/usr/share/metainfo" 2>/dev/null ||
        fail "the files above name $tree"
done

# Declared dependencies, as dpkg-shlibdeps found them in what the program links.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libpng16-16 libsamplerate0 libc6; do
    echo ", $depends," | grep -q ", $lib[ ,]" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section is not games"
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "no description"

# The unpacked program runs the show from the scratch folder.
oddball=$root/usr/games/oddball
(cd "$tmp" && ulimit -f 65536 && bounded 120 "$oddball" --headless --key-at 0 --trace t.txt N) || fail "the unpacked oddball --headless --key-at 0 N failed"
tail -n 1 "$tmp/t.txt" 2>/dev/null | grep -q " exit 0$" || fail "the unpacked show's trace does not end with exit 0"
version=$(dpkg-deb -f "$deb" Version)
bounded 30 "$oddball" --version >"$tmp/version"
head -n 1 "$tmp/version" | grep -q "^oddball $version\( \|$\)" || fail "--version does not say $version"
grep -q "^SDL [0-9]" "$tmp/version" || fail "the unpacked program does not load its window module: $(cat "$tmp/version")"

# The manual page renders cleanly and documents what --help lists.
MANWIDTH=100 man -l "$root/usr/share/man/man6/oddball.6.gz" >"$tmp/man" 2>"$tmp/man.err" && [ ! -s "$tmp/man.err" ] ||
    { fail "man -l does not render the page:"; cat "$tmp/man.err"; }
zcat "$root/usr/share/man/man6/oddball.6.gz" | groff -ww -man -z 2>"$tmp/groff.err"
[ ! -s "$tmp/groff.err" ] || { fail "groff warns about the page:"; cat "$tmp/groff.err"; }
lexgrog "$root/usr/share/man/man6/oddball.6.gz" >/dev/null || fail "lexgrog finds no NAME line for whatis in the page"
for word in ULTRASND SYNOPSIS "EXIT STATUS" FILES ENVIRONMENT; do
    grep -q "$word" "$tmp/man" || fail "the manual page does not mention $word"
done
# The options stand under their own heading, not run on after the summary.
grep -qx OPTIONS "$tmp/man" || fail "the manual page has no OPTIONS section"
# Each option of --help, with its argument, heads an entry of the page; the
# text after it is set off by two blanks or starts on the next line, or the
# page would run the two together.
zcat "$root/usr/share/man/man6/oddball.6.gz" | sed -n '/^\.TP$/{n;s/\\f[BIRP]//g;s/\\[,/]//g;s/\\-/-/g;p}' >"$tmp/tags"
bounded 30 "$oddball" --help | sed -n 's/^  \(-.*\)/\1/p' | sed 's/  .*//' >"$tmp/options"
[ -s "$tmp/options" ] || fail "--help lists no options"
while read -r option; do
    [[ "$option" =~ ^(-[a-z], )?--[a-z-]+( [^ ]+)?$ ]] || fail "--help runs an option into its text: '$option'"
    grep -qxF -- "$option" "$tmp/tags" || fail "the manual page has no entry '$option'"
done <"$tmp/options"

# The desktop entry is valid and starts the installed program.
entry=$root/usr/share/applications/oddball.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$root/usr/games/${exec_line%% *}" ] || fail "the entry's Exec '$exec_line' is not the installed program"

# Lintian finds no error and no warning (a tag that must stay has an override
# with its reason in the package).
# Its scratch files (mldbm-elf-*, one a run) go to the test's own folder, not /tmp.
mkdir -p "$tmp/lintian-tmp"
TMPDIR=$tmp/lintian-tmp bounded 300 lintian --fail-on error,warning "$deb" >"$tmp/lintian" 2>&1 ||
    { fail "lintian rejects the package:"; cat "$tmp/lintian"; }
! grep -q "^[EW]: " "$tmp/lintian" || { fail "lintian reports errors or warnings:"; cat "$tmp/lintian"; }

# The licence: a machine-readable copyright file whose licence text is LICENSE's.
copyright=$root/usr/share/doc/oddball/copyright
head -n 1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "the copyright file is not in the machine-readable format"
# (the text follows the last "License: Expat", the stanza of the licence itself)
awk '/^License: Expat$/ {text = ""; next} {text = text $0 "\n"} END {printf "%s", text}' "$copyright" |
    sed 's/^ //; s/^\.$//' >"$tmp/licence"
sed -n '5,$p' "$src/LICENSE" | diff -u - "$tmp/licence" >"$tmp/diff" ||
    { fail "the copyright file's licence text is not LICENSE's:"; cat "$tmp/diff"; }
grep -q "^Copyright (c) 2026 the oddball authors$" "$src/LICENSE" || fail "LICENSE does not name 2026 and the oddball authors"

# The changelog's newest entry, and the metadata's newest release, are this version.
zcat "$root/usr/share/doc/oddball/changelog.gz" | head -n 1 | grep -q "^oddball ($version) " ||
    fail "the changelog's first entry is not version $version: $(zcat "$root/usr/share/doc/oddball/changelog.gz" | head -n 1)"

# AppStream: the component validates offline, and with the tree around it
# (the desktop entry it launches is there), and shows the title picture the
# package has under docs/.
metainfo=$root/usr/share/metainfo/org.example.oddball.metainfo.xml
bounded 60 appstreamcli validate --no-net --pedantic "$metainfo" >"$tmp/as" 2>&1 ||
    { fail "appstreamcli rejects the metadata:"; cat "$tmp/as"; }
bounded 60 appstreamcli validate-tree --no-net "$root" >"$tmp/as" 2>&1 ||
    { fail "appstreamcli rejects the installed tree:"; cat "$tmp/as"; }
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata's releases lack version $version"
shot=$(sed -n 's|.*<image[^>]*>\(.*\)</image>.*|\1|p' "$metainfo")
[ "${shot##*/}" = title.png ] && [ -f "$root/usr/share/doc/oddball/docs/title.png" ] ||
    fail "the screenshot '$shot' is not the title picture the package carries"
size=$(sed -n 's|.*<image[^>]*width="\([0-9]*\)" height="\([0-9]*\)".*|\1 x \2|p' "$metainfo")
file -b "$root/usr/share/doc/oddball/docs/title.png" | grep -q "^PNG image data, $size," ||
    fail "the screenshot is said to be $size, but title.png is $(file -b "$root/usr/share/doc/oddball/docs/title.png")"

echo "$failures failed"
[ "$failures" = 0 ]
