#!/bin/sh
# What make does before it compiles, done by a user who is not root (this one; nobody when the
# tests run as root):
#   - tools/install-deps.sh, with packages missing, prints one line that names them and the sudo
#     command that installs them, and fails; with none missing it says nothing and succeeds;
#   - tools/debian11-root.sh makes the x86_64 Debian 11 root from Debian's archive: every file is
#     the user's, the files are those of the build tree's root, and a second run reuses it.
#   normal_user_test.sh SOURCE_DIR TREE_ROOT WORK_DIR      (TREE_ROOT: the tree's x86_64 root)
# Downloads bullseye's package list and three packages (about 13 MB).
set -eu

source=$1
tree_root=$2
work=$3
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
# Root runs the scripts as nobody, from copies in a folder of nobody's: the source and the
# build tree may lie where nobody cannot reach.
if [ "$(id -u)" -eq 0 ]; then
    home=$(mktemp -d)
    trap 'rm -rf "$home"' EXIT
    chown nobody:nogroup "$home"
    as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- env HOME="$home" "$@"; }
else
    home=$work/home
    mkdir -p "$home"
    as_user() { env HOME="$home" "$@"; }
fi
mkdir -p "$home/tools" "$home/bin"
cp "$source/tools/install-deps.sh" "$source/tools/debian11-root.sh" \
    "$source/tools/debian-root-once.sh" "$home/tools/"
user=$(as_user id -un)

# dpkg-query as install-deps.sh asks it, with the packages listed in $home/missing not installed.
cat >"$home/bin/dpkg-query" <<EOF
#!/bin/sh
for package; do :; done
if grep -qxF "\$package" "$home/missing"; then echo not-installed; else echo installed; fi
EOF
chmod 755 "$home/bin/dpkg-query"

# deps MISSING...: install-deps.sh test's output and status with those packages missing.
deps() {
    printf '%s\n' "$@" >"$home/missing"
    status=0
    out=$(as_user env PATH="$home/bin:$PATH" sh "$home/tools/install-deps.sh" test 2>&1) || status=$?
}

deps sox lintian
[ "$status" -eq 1 ] || fail "install-deps.sh with packages missing: status $status"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "install-deps.sh printed more than one line: $out"
expected="Missing Debian packages: sox lintian; install them with sudo apt-get update && sudo apt-get install --no-install-recommends sox lintian"
[ "$out" = "$expected" ] || fail "install-deps.sh said: $out"
deps ""
[ "$status" -eq 0 ] && [ -z "$out" ] || fail "install-deps.sh with nothing missing: status $status, $out"

root=$home/debian11/x86_64
as_user sh "$home/tools/debian11-root.sh" x86_64 "$root" >"$work/root.txt" 2>&1 ||
    fail "debian11-root.sh as $user: $(cat "$work/root.txt")"
others=$(find "$root" ! -user "$user" | head -n 5)
[ -z "$others" ] || fail "files in the root not owned by $user: $others"
# Links compared as links; an older tree's root may hold more (debootstrap made it).
differences=$(diff -rq --no-dereference "$root" "$tree_root" 2>&1 | grep -v "^Only in $tree_root" || true)
[ -z "$differences" ] || fail "the root differs from the tree's: $(printf '%s\n' "$differences" | head -n 5)"
again=$(as_user sh "$home/tools/debian11-root.sh" x86_64 "$root" 2>&1) ||
    fail "debian11-root.sh failed on a finished root: $again"
[ -z "$again" ] || fail "debian11-root.sh did not reuse the finished root: $again"

[ "$failures" -eq 0 ] || exit 1
echo "as $user: install-deps.sh stops with one line, the Debian 11 root is made and reused"
