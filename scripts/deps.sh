# Sourced by the scripts: installs the Debian packages the build needs, as
# root with apt-get, or says the exact line to run. Run on its own,
#   scripts/deps.sh --print LIST...
# prints the packages of the named lists (build, manual, test, package,
# package-test, web, web-test, fuzz) on one line, each once, for apt-get install.

# Each package once, in the order first named.
unique_packages() {
    local seen=" " p
    for p in "$@"; do
        [[ $seen == *" $p "* ]] && continue
        seen+="$p "
        printf '%s\n' "$p"
    done
}

need_packages() {
    local wanted missing=() installed p
    mapfile -t wanted < <(unique_packages "$@")
    [ ${#wanted[@]} -eq 0 ] && return 0
    # One dpkg-query for all of them: a start of run.sh with nothing to do stays quick.
    installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null |
        awk '/ install ok installed$/ {printf "%s ", $1}' || true)"
    for p in "${wanted[@]}"; do
        [[ $installed == *" $p "* ]] || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" = 0 ]; then
        echo "oddball: installing ${missing[*]}" >&2
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq >/dev/null && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || {
            echo "oddball: apt-get could not install ${missing[*]}" >&2
            exit 1
        }
    else
        # Not every system has sudo: the line is apt-get's own, to run as root.
        echo "oddball: missing packages; install them as root, or with sudo:" >&2
        echo "  apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}

BUILD_PACKAGES=(cmake ninja-build g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev libsamplerate0-dev)
# The manual page: help2man writes it from --help, gzip packs it, man shows it.
MANUAL_PACKAGES=(help2man gzip man-db)
# ffmpeg: the --video tests encode with it and read the files back with ffprobe;
# libfftw3-dev, libebur128-dev: the spectrum and the loudness meter of the song's mix test;
# xvfb: the window tests that read back the screen of an X server; xdotool:
# the window tests in which another X client takes the window away;
# the fuzz list: fuzz.sh's test builds a libFuzzer program with the sanitizers.
# clang: the fuzz programs' compiler; libclang-rt-dev: libFuzzer's runtime and
# the sanitizers' for clang, only recommended by clang's own packages;
# llvm: llvm-profdata and llvm-cov for fuzz.sh --coverage; GoogleTest: the
# module target's seeds are made by a program of the tests.
FUZZ_PACKAGES=(clang libclang-rt-dev llvm googletest libgtest-dev)
TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev ffmpeg libfftw3-dev libebur128-dev xvfb xdotool "${FUZZ_PACKAGES[@]}")
# The Debian package: cpack needs file and dpkg-shlibdeps, and the manual page.
PACKAGE_PACKAGES=(dpkg-dev file "${MANUAL_PACKAGES[@]}")
# The package's test: its desktop entry, its lint and its AppStream metadata.
PACKAGE_TEST_PACKAGES=(desktop-file-utils lintian appstream)
WEB_PACKAGES=(emscripten node-acorn cmake make)
# The page's test in three engines (WebKit's MiniBrowser comes with
# libwebkit2gtk-4.1-0, its driver with webkit2gtk-driver; Xvfb is its display,
# PulseAudio the browsers' sound server); npm comes with some builds of
# nodejs, else from its own package.
WEB_TEST_PACKAGES=(chromium firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb pulseaudio nodejs)
# Prints npm when the npm command is missing, for need_packages' one line.
npm_package() { command -v npm >/dev/null || echo npm; }
need_npm() { need_packages $(npm_package); }
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    [ "${1:-}" = --print ] && [ $# -ge 2 ] || { echo "usage: $0 --print LIST..." >&2; exit 2; }
    shift
    lists=()
    for name in "$@"; do
        case $name in
            build | manual | test | package | package-test | web | web-test | fuzz) ;;
            *) echo "$0: no list '$name' (build, manual, test, package, package-test, web, web-test, fuzz)" >&2; exit 2 ;;
        esac
        var=$(echo "$name" | tr a-z- A-Z_)_PACKAGES[@]
        lists+=("${!var}")
    done
    unique_packages "${lists[@]}" | paste -sd ' '
fi
