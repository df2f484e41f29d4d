# Sourced by run.sh and test.sh: installs the Debian packages the build needs,
# as root with apt-get, or says the exact line to run.
need_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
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
        echo "oddball: missing packages; install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}

BUILD_PACKAGES=(cmake g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev libsamplerate0-dev)
# ffmpeg: the --video tests encode with it and read the files back with ffprobe.
TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev ffmpeg)
# The Debian package: cpack needs file and dpkg-shlibdeps; the manual page help2man.
PACKAGE_PACKAGES=(dpkg-dev file help2man man-db desktop-file-utils)
WEB_PACKAGES=(emscripten node-acorn cmake make)
# The page's test; npm comes with some builds of nodejs, else from its own package.
WEB_TEST_PACKAGES=(chromium nodejs)
need_npm() { command -v npm >/dev/null || need_packages npm; }
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
