#!/bin/bash
# The Debian packages as a user meets them:
#   - lintian finds no error (everything it says is printed);
#   - each package's fields and file list are those of its processor, its binaries pass the link
#     policy for that processor, and the bundle and the README carry the packages' version;
#   - the ARM packages' files (dpkg-deb -x) load and render with Debian 11's C library under
#     qemu, through the old-system host, alike with this machine's;
#   - in a whole Debian 11 root and a Debian 12 root (chroot), dpkg installs the amd64 package
#     (and on 12 the render tool's), Debian's lv2ls and lv2apply of that root find and run the
#     bundle, the old-system host loads the VST 2.x file from /usr/lib/vst, and dpkg --purge
#     leaves the root as it was.
#   check_packages.sh DEB_DIR
# The plain build trees build/x86_64, build/armhf and build/arm64 (TREE_PREFIX as for
# tools/build-tree.sh) hold the old-system hosts and the render tool; the roots are made once
# into build/roots (tests/packaging/make_root.sh). The whole roots need root (debootstrap,
# chroot): run as another user, each prints one "skipped: needs root" line instead.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
debs=$(cd "$1" && pwd)
trees=$source/build/${TREE_PREFIX-}
work=${trees}packages-check
roots=$source/build/roots
identity() { sh "$source/tools/lv2_identity.sh" "$1"; }
uri=$(identity kVelmoraxUri)
bundle=$(identity kVelmoraxLv2Bundle)
lv2=/usr/lib/lv2/$bundle
lv2_binary=$lv2/$(identity kVelmoraxLv2Binary)
lv2_description=$lv2/$(identity kVelmoraxLv2Description)
lv2_presets=$lv2/$(identity kVelmoraxLv2Presets)
failures=0
skipped=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

render=${trees}x86_64/velmorax_render
version=$("$render" --version | sed -n 's/^velmorax_render //p')
echo "version $version"
rm -rf "$work"
mkdir -p "$work"

debs_of_version=("$debs/velmorax_${version}_amd64.deb" "$debs/velmorax_${version}_arm64.deb"
                 "$debs/velmorax_${version}_armhf.deb" "$debs/velmorax-render_${version}_amd64.deb")
for deb in "${debs_of_version[@]}"; do
    [ -f "$deb" ] || { echo "FAIL: $deb is missing"; exit 1; }
done

echo "--- lintian"
# lintian leaves a cache file in its temporary folder: this one is ours.
TMPDIR=$work lintian --allow-root --fail-on error --display-level '>=pedantic' "${debs_of_version[@]}" ||
    fail "lintian reports errors"

# The version the plug-in itself reports, as the LV2 bundle writes it and the README gives it.
major=${version%%.*} minor=${version#*.}
grep -qE "Velmorax ${version//./\\.}([^0-9.]|$)" "$source/README.md" ||
    fail "the README does not name Velmorax $version"

# field DEB NAME: one control field of a package.
field() { dpkg-deb -f "$1" "$2"; }
# contents DEB: the package's files and folders, as paths from /.
contents() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | LC_ALL=C sort; }

echo "--- fields, files and binaries"
for target in x86_64 arm64 armhf; do
    case $target in
        x86_64) arch=amd64 ;;
        *) arch=$target ;;
    esac
    deb=$debs/velmorax_${version}_$arch.deb
    for pair in "Package velmorax" "Version $version" "Architecture $arch" \
        "Depends libc6 (>= 2.27)" "Section sound"; do
        name=${pair%% *} want=${pair#* }
        [ "$(field "$deb" "$name")" = "$want" ] || fail "$arch: $name is $(field "$deb" "$name"), expected $want"
    done
    expected="/usr /usr/lib /usr/lib/lv2 $lv2 $lv2/manifest.ttl $lv2_presets $lv2_binary
$lv2_description /usr/lib/vst
/usr/lib/vst/velmorax_$target.so /usr/share /usr/share/doc /usr/share/doc/velmorax
/usr/share/doc/velmorax/changelog.gz /usr/share/doc/velmorax/copyright"
    [ "$(contents "$deb")" = "$(printf '%s\n' $expected | LC_ALL=C sort)" ] ||
        fail "$arch files: $(contents "$deb" | tr '\n' ' ')"
    tree=$work/$arch
    dpkg-deb -x "$deb" "$tree"
    sh "$source/tests/link/check_link_policy.sh" "$tree/usr/lib/vst/velmorax_$target.so" "$target" |
        tail -n 1 | grep -q '^link policy: ok' || fail "$arch: the VST 2.x file breaks the link policy"
    sh "$source/tests/link/check_link_policy.sh" "$tree$lv2_binary" \
        "$target" readelf lv2_descriptor | tail -n 1 | grep -q '^link policy: ok' ||
        fail "$arch: the LV2 binary breaks the link policy"
    ttl=$tree$lv2_description
    grep -q "lv2:minorVersion $major ;" "$ttl" && grep -q "lv2:microVersion $minor ;" "$ttl" ||
        fail "$arch: the bundle's version is not $version"
done

render_deb=$debs/velmorax-render_${version}_amd64.deb
depends=$(field "$render_deb" Depends)
for need in "libc6 (>= " "libsndfile1 (>= " "libstdc++6 (>= " "velmorax (= $version)"; do
    case "$depends" in *"$need"*) ;; *) fail "velmorax-render: Depends $depends lacks $need" ;; esac
done
[ "$(field "$render_deb" Architecture)" = amd64 ] || fail "velmorax-render is not for amd64"
expected="/usr /usr/bin /usr/bin/velmorax_render /usr/share /usr/share/doc
/usr/share/doc/velmorax-render /usr/share/doc/velmorax-render/changelog.gz
/usr/share/doc/velmorax-render/copyright /usr/share/man /usr/share/man/man1
/usr/share/man/man1/velmorax_render.1.gz"
[ "$(contents "$render_deb")" = "$(printf '%s\n' $expected | LC_ALL=C sort)" ] ||
    fail "velmorax-render files: $(contents "$render_deb" | tr '\n' ' ')"

echo "--- the ARM packages' files on Debian 11's C library"
for target in arm64 armhf; do
    case $target in
        arm64) emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu) ;;
        armhf) emulator=(qemu-arm -L /usr/arm-linux-gnueabihf) ;;
    esac
    debian11=$(sed -n 's/^VELMORAX_DEBIAN11_ROOTS:[A-Z]*=//p' "${trees}$target/CMakeCache.txt")/$target
    tree=$work/$target
    sh "$source/tests/link/run_on_debian11.sh" "$target" "$debian11" \
        "${trees}$target/tests/old_system_host" "$tree/usr/lib/vst/velmorax_$target.so" \
        "$tree$lv2" "${emulator[@]}" >"$work/$target-debian11.txt" 2>&1 ||
        { cat "$work/$target-debian11.txt"; fail "$target: the packaged files on Debian 11"; }
    tail -n 1 "$work/$target-debian11.txt" | sed "s/^/$target: /"
done

# The reference: the desktop files of the build tree through the old-system host, and through
# the render tool, on this machine.
host=${trees}x86_64/tests/old_system_host
expected_host=$("$host" "${trees}x86_64/velmorax_x86_64.so" "${trees}x86_64/lv2/$bundle" | sed 1d)
sox -n -r 44100 -c 2 -e floating-point -b 32 "$work/input.wav" synth 2 pluck 110 pluck 165
"$render" -q "$work/input.wav" "$work/render.wav" -b 1 --tail 0 sub1=70 mode=Tight filter=2400
sox -V1 "$work/render.wav" -t f32 "$work/render.f32"

# in_root COMMAND...: runs in the root with a plain environment.
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C "$@"; }
# snapshot: every path of the root but the ones dpkg and the test keep their records in.
snapshot() {
    (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./run \
        -o -path ./tmp -o -path ./var/lib/dpkg -o -path ./var/log -o -path ./var/cache \) -prune \
        -o -print) | LC_ALL=C sort
}

# check_root SUITE LIBC [RENDER_DEB]
check_root() {
    suite=$1 libc=$2 render_deb=${3-}
    root=$roots/$suite
    if [ "$(id -u)" -ne 0 ]; then
        echo "$suite: skipped: needs root (debootstrap, and dpkg in a chroot)"
        skipped=$((skipped + 1))
        return
    fi
    case $suite in
        bullseye) extra="lilv-utils" ;;
        bookworm) extra="lilv-utils libsndfile1" ;;
    esac
    # shellcheck disable=SC2086 # one word per package
    sh "$here/make_root.sh" "$suite" "$root" $extra || { fail "$suite: no root"; return; }
    # A run stopped half-way may have left the packages installed.
    in_root dpkg --purge velmorax-render velmorax >/dev/null 2>&1
    rm -rf "$root/tmp/velmorax-check"
    snapshot >"$work/$suite-before.txt"
    mkdir -p "$root/tmp/velmorax-check"
    cp "$debs/velmorax_${version}_amd64.deb" $render_deb "$host" "$work/input.wav" \
        "$root/tmp/velmorax-check/"
    local_debs="/tmp/velmorax-check/velmorax_${version}_amd64.deb"
    [ -z "$render_deb" ] || local_debs="$local_debs /tmp/velmorax-check/$(basename "$render_deb")"
    # shellcheck disable=SC2086 # one word per file
    if ! in_root dpkg -i $local_debs >"$work/$suite-dpkg.txt" 2>&1; then
        cat "$work/$suite-dpkg.txt"
        fail "$suite: dpkg -i failed"
        return
    fi

    in_root lv2ls | grep -qx "$uri" || fail "$suite: lv2ls does not list $uri"
    if in_root lv2apply -i /tmp/velmorax-check/input.wav -o /tmp/velmorax-check/lv2apply.wav \
        -c sub1 70 -c mode 1 -c filter 2400 "$uri" >"$work/$suite-lv2apply.txt" 2>&1; then
        sox -V1 "$root/tmp/velmorax-check/lv2apply.wav" -t f32 "$work/$suite-lv2apply.f32"
        cmp -s "$work/$suite-lv2apply.f32" "$work/render.f32" ||
            fail "$suite: lv2apply's output differs from velmorax_render's"
    else
        cat "$work/$suite-lv2apply.txt"
        fail "$suite: lv2apply failed"
    fi
    out=$(in_root /tmp/velmorax-check/old_system_host /usr/lib/vst/velmorax_x86_64.so \
        "$lv2") || fail "$suite: the old-system host failed: $out"
    [ "$(echo "$out" | head -n 1)" = "libc $libc" ] || fail "$suite: ran on $(echo "$out" | head -n 1)"
    [ "$(echo "$out" | sed 1d)" = "$expected_host" ] ||
        fail "$suite: the installed files render otherwise than the built ones: $out"

    if [ -n "$render_deb" ]; then
        [ "$(in_root velmorax_render --version)" = "velmorax_render $version" ] ||
            fail "$suite: the installed render tool is not version $version"
        in_root velmorax_render -q /tmp/velmorax-check/input.wav /tmp/velmorax-check/render.wav \
            -b 1 --tail 0 sub1=70 mode=Tight filter=2400 || fail "$suite: the render tool failed"
        sox -V1 "$root/tmp/velmorax-check/render.wav" -t f32 "$work/$suite-render.f32"
        cmp -s "$work/$suite-render.f32" "$work/render.f32" ||
            fail "$suite: the installed render tool renders otherwise"
    fi

    in_root dpkg --purge velmorax-render velmorax >>"$work/$suite-dpkg.txt" 2>&1 ||
        fail "$suite: dpkg --purge failed"
    rm -rf "$root/tmp/velmorax-check"
    snapshot >"$work/$suite-after.txt"
    left=$(diff "$work/$suite-before.txt" "$work/$suite-after.txt")
    [ -z "$left" ] || fail "$suite: dpkg --purge left the root changed: $left"
    echo "$suite: installed, listed, applied, loaded on libc $libc, purged without a trace"
}

echo "--- installed into whole Debian roots"
check_root bullseye 2.31
check_root bookworm 2.36 "$render_deb"

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
if [ "$skipped" -eq 0 ]; then
    echo "packages: ok"
else
    echo "packages: ok, but $skipped checks skipped: need root"
fi
