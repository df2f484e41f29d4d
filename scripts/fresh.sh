#!/usr/bin/env bash
# The README's test command on a fresh machine: makes a minimal Debian with
# debootstrap in a temporary folder, clones this tree's HEAD into it (what a
# new user would check out: committed work only), runs scripts/test.sh there
# as root, and reports what it installed, how long it took and how it ended.
# Root only (debootstrap and the chroot need it): for anyone else it says so
# and exits 77, as a skipped test does.
#
#   scripts/fresh.sh [--keep] [SUITE [MIRROR]]    (defaults: bookworm, deb.debian.org)
#
# The whole log is kept in the temporary folder's test.log; --keep keeps the
# folder (the report names it), else it is removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
keep=no
[ "${1:-}" = --keep ] && { keep=yes; shift; }
suite=${1:-bookworm}
mirror=${2:-http://deb.debian.org/debian}
if [ "$(id -u)" != 0 ]; then
    echo "fresh.sh: skipped: it needs root (debootstrap and chroot); run it as root, or with sudo" >&2
    exit 77
fi
. "$root/scripts/deps.sh"
need_packages debootstrap git

work=$(mktemp -d "${TMPDIR:-/var/tmp}/oddball-fresh.XXXXXX")
target=$work/root
mounts=()
cleanup() {
    local i p
    # What the tests left running in the machine (a server, a browser) goes first.
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$target" ] && kill -KILL "${p#/proc/}" 2>/dev/null
    done
    for ((i = ${#mounts[@]} - 1; i >= 0; --i)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
    if [ $keep = yes ]; then
        echo "fresh.sh: the machine is kept in $work" >&2
    elif findmnt -rn -o TARGET | grep -q "^$target/"; then
        # Never remove a folder with this machine's /dev still bound into it.
        echo "fresh.sh: $work still has mounts; left in place" >&2
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
# A stop ends the run, and the mounts and the folder go with it.
trap 'exit 130' INT
trap 'exit 143' TERM
bind() { mkdir -p "$target$1"; mount "${@:2}" "$target$1"; mounts+=("$target$1"); }

start=$(date +%s)
echo "fresh.sh: a minimal Debian $suite in $target" >&2
debootstrap --variant=minbase "$suite" "$target" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; echo "fresh.sh: debootstrap failed (log above)" >&2; exit 1; }
made=$(date +%s)
# The security updates as on an installed system, for the same packages as the machine the team tests on.
[ "$suite" = bookworm ] &&
    echo "deb http://deb.debian.org/debian-security bookworm-security main" >>"$target/etc/apt/sources.list" &&
    echo "deb $mirror bookworm-updates main" >>"$target/etc/apt/sources.list"
cp /etc/resolv.conf "$target/etc/resolv.conf"
# A network that looks into TLS has certificate authorities of its own, which
# every machine on it is given: the new one gets this machine's (Debian's
# ca-certificates takes them in when it is installed; npm is told of them).
extra_ca=
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    mkdir -p "$target/usr/local/share/ca-certificates"
    cp /usr/local/share/ca-certificates/*.crt "$target/usr/local/share/ca-certificates/"
    cat /usr/local/share/ca-certificates/*.crt >"$target/etc/oddball-fresh-extra-ca.pem"
    extra_ca=/etc/oddball-fresh-extra-ca.pem
fi
before=$(chroot "$target" dpkg-query -W -f='${Installed-Size}\n' | awk '{ n++; kb += $1 } END { printf "%d %d", n, kb }')

git clone -q --no-local "$root" "$target/root/oddball"
bind /proc -t proc proc
bind /sys -t sysfs sys
bind /dev --bind /dev
bind /dev/pts --bind /dev/pts
bind /dev/shm -t tmpfs tmpfs
bind /tmp -t tmpfs tmpfs

echo "fresh.sh: running scripts/test.sh in it (the log: $work/test.log)" >&2
set +e
env -i HOME=/root TERM="${TERM:-dumb}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ${extra_ca:+NODE_EXTRA_CA_CERTS=$extra_ca} \
    chroot "$target" bash -c 'cd /root/oddball && scripts/test.sh' >"$work/test.log" 2>&1
code=$?
set -e
end=$(date +%s)
after=$(chroot "$target" dpkg-query -W -f='${Installed-Size}\n' | awk '{ n++; kb += $1 } END { printf "%d %d", n, kb }')
read -r n0 kb0 <<<"$before"
read -r n1 kb1 <<<"$after"

tests=$(grep -E '^[0-9]+% tests passed' "$work/test.log" | paste -sd ';' | sed 's/;/; /g')
echo "---- the last lines of the test log"
tail -n 15 "$work/test.log"
echo "---- fresh.sh report"
echo "machine:   Debian $suite minbase, $n0 packages ($((kb0 / 1024)) MB) after debootstrap ($((made - start)) s)"
downloaded=$(du -sm "$target/var/cache/apt/archives" | cut -f1)
echo "installed: $((n1 - n0)) packages by scripts/test.sh as root: $downloaded MB downloaded, $(((kb1 - kb0) / 1024)) MB on disk"
echo "ctest:     ${tests:-no ctest summary}"
echo "test.sh:   exit $code after $(((end - made) / 60)) min $(((end - made) % 60)) s"
exit $code
