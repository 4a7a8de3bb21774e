#!/bin/sh
# Builds the Debian packages from the plain build trees, with Debian's own dpkg-deb and
# dpkg-shlibdeps:
#   velmorax_VERSION_{amd64,arm64,armhf}.deb   the VST 2.x file in /usr/lib/vst and the LV2 bundle
#                                              in /usr/lib/lv2/velmorax.lv2, needing libc6 only
#   velmorax-render_VERSION_amd64.deb          the render tool in /usr/bin with its manual page
#   tools/package/build-debs.sh OUT_DIR
# The trees build/x86_64, build/armhf and build/arm64 (TREE_PREFIX as for tools/build-tree.sh)
# must hold the plug-ins, the bundles and the render tool. VERSION is what the render tool
# reports, which the build reads from the plug-in's own version number.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$1
trees=$root/build/${TREE_PREFIX-}
work=${trees}packages-work
here=$root/tools/package
bundle=$(sh "$root/tools/lv2_identity.sh" kVelmoraxLv2Bundle)
binary=$(sh "$root/tools/lv2_identity.sh" kVelmoraxLv2Binary)
maintainer="KAVO318 <velmorax@kavo318.example>"

render=${trees}x86_64/velmorax_render
version=$("$render" --version | sed -n 's/^velmorax_render //p')
[ -n "$version" ] || { echo "build-debs.sh: no version from $render" >&2; exit 1; }
# The changelog's newest entry names the version being packaged.
logged=$(sed -n '1s/^velmorax (\([^)]*\)).*/\1/p' "$here/changelog")
if [ "$logged" != "$version" ]; then
    echo "build-debs.sh: tools/package/changelog starts at $logged, the plug-in is $version:" \
        "add an entry" >&2
    exit 1
fi
# File times and the archives' own dates come from the changelog, so a rebuild gives the
# same bytes.
SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^ -- .*>  //p' "$here/changelog" | head -n 1)" +%s)
export SOURCE_DATE_EPOCH

rm -rf "$work"
mkdir -p "$work" "$out"

# stage PACKAGE ARCH: the package's tree in $dir, with its documentation (copyright, changelog).
stage() {
    dir=$work/$1_$2
    install -d -m 755 "$dir/DEBIAN" "$dir/usr/share/doc/$1"
    install -m 644 "$here/copyright" "$dir/usr/share/doc/$1/copyright"
    gzip -9n <"$here/changelog" >"$dir/usr/share/doc/$1/changelog.gz"
    chmod 644 "$dir/usr/share/doc/$1/changelog.gz"
}

# finish PACKAGE ARCH DEPENDS DESCRIPTION...: control file, checksums and archive of $dir.
finish() {
    package=$1 arch=$2 depends=$3
    shift 3
    size=$(du -sk --apparent-size --exclude=DEBIAN "$dir" | cut -f1)
    {
        echo "Package: $package"
        echo "Version: $version"
        echo "Architecture: $arch"
        echo "Maintainer: $maintainer"
        echo "Installed-Size: $size"
        echo "Depends: $depends"
        echo "Section: sound"
        echo "Priority: optional"
        printf 'Description: %s\n' "$1"
        shift
        for line in "$@"; do printf ' %s\n' "$line"; done
    } >"$dir/DEBIAN/control"
    (cd "$dir" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$dir/DEBIAN/md5sums"
    chmod 644 "$dir/DEBIAN/control" "$dir/DEBIAN/md5sums"
    find "$dir" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    dpkg-deb --root-owner-group -Zxz --build "$dir" "$out/${package}_${version}_$arch.deb" >/dev/null
    echo "$out/${package}_${version}_$arch.deb"
}

for target in x86_64 arm64 armhf; do
    case $target in
        x86_64) arch=amd64 strip=strip ;;
        arm64) arch=arm64 strip=aarch64-linux-gnu-strip ;;
        armhf) arch=armhf strip=arm-linux-gnueabihf-strip ;;
    esac
    tree=${trees}$target
    stage velmorax "$arch"
    install -d -m 755 "$dir/usr/lib/vst" "$dir/usr/lib/lv2/$bundle"
    # Stripped as Debian's own helpers strip shared libraries: no symbols beyond the dynamic ones.
    install -m 644 "$tree/velmorax_$target.so" "$dir/usr/lib/vst/"
    install -m 644 "$tree/lv2/$bundle"/*.ttl "$tree/lv2/$bundle/$binary" "$dir/usr/lib/lv2/$bundle/"
    "$strip" --remove-section=.comment --remove-section=.note --strip-unneeded \
        "$dir/usr/lib/vst/velmorax_$target.so" "$dir/usr/lib/lv2/$bundle/$binary"
    finish velmorax "$arch" "libc6 (>= 2.27)" \
        "octaver audio effect, VST 2.x and LV2 plug-in" \
        "Velmorax layers pitch-shifted copies of its input under and over the dry" \
        "signal: a voice two octaves down, one an octave (or a fourth) down, one an" \
        "octave (or a fifth) up and one two octaves up, each with its own level," \
        "through a low-pass filter and an envelope gate. Sixteen parameters and" \
        "seventeen factory programs; no editor of its own." \
        "." \
        "This package holds the VST 2.x plug-in (in /usr/lib/vst) and the LV2" \
        "bundle (in /usr/lib/lv2), for any Linux host of either format."
done

# The render tool links this machine's C++ runtime and libsndfile: dpkg-shlibdeps names the
# packages behind them, and the tool needs the plug-in of its own version.
stage velmorax-render amd64
install -d -m 755 "$dir/usr/bin" "$dir/usr/share/man/man1"
install -m 755 "$render" "$dir/usr/bin/velmorax_render"
strip --remove-section=.comment --remove-section=.note "$dir/usr/bin/velmorax_render"
gzip -9n <"$root/tools/render/velmorax_render.1" >"$dir/usr/share/man/man1/velmorax_render.1.gz"
chmod 644 "$dir/usr/share/man/man1/velmorax_render.1.gz"
mkdir -p "$work/shlibdeps/debian"
printf 'Source: velmorax\n\nPackage: velmorax-render\nArchitecture: amd64\n' \
    >"$work/shlibdeps/debian/control"
libraries=$(cd "$work/shlibdeps" && dpkg-shlibdeps -O "-e$dir/usr/bin/velmorax_render" 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$libraries" ] || { echo "build-debs.sh: dpkg-shlibdeps found nothing" >&2; exit 1; }
finish velmorax-render amd64 "$libraries, velmorax (= $version)" \
    "renders audio files through the Velmorax plug-in" \
    "velmorax_render runs a WAV, AIFF, FLAC or OGG file through the Velmorax" \
    "octaver (or another Linux VST 2.x effect) block by block, as a host" \
    "would, with a factory program and parameter settings from the command" \
    "line, and writes the result in the format its name asks for."
