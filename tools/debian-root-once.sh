# Sourced (not run) by the scripts that make a Debian root once and reuse it from then on.
# begin_root DIR: ends the calling script when DIR is complete; otherwise waits for whoever else
#   is making DIR (build trees and test runs may ask at once), looks again and clears DIR for a
#   fresh start.
# finish_root DIR: marks DIR complete.
begin_root() {
    [ -f "$1/.velmorax-root-complete" ] && exit 0
    mkdir -p "$(dirname "$1")"
    exec 9>"$1.lock"
    flock 9
    [ -f "$1/.velmorax-root-complete" ] && exit 0
    rm -rf "$1"
}

finish_root() {
    touch "$1/.velmorax-root-complete"
}
