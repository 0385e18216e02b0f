# Sourced by the build scripts: one build tree per checkout, ccache shared across checkouts.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
jobs="$(nproc)"
configure() { # build-dir [cmake options...]
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
# A build tree is shared by the run and the test command, and CMake keeps every option in its cache
# until it is named again: each command names every option it depends on, so that neither trusts
# what the other (or an older checkout) left there.
configure_program() { # build/ as the run command wants it: the program alone, no tests
  configure "$root/build" -DBRIMLET_SANITIZE=OFF -DBRIMLET_TESTS=OFF
}
