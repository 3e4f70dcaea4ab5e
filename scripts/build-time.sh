#!/usr/bin/env bash
# Times a clean configure and build of a fresh clone of this checkout's HEAD,
# pinned to N cores, and lists the slowest translation units.
#
#   bash scripts/build-time.sh [-j N] [-f FIRST] [-r REV] [-k] [-- <extra cmake arguments>]
#
#   -j N      cores to pin the build to (default 2, as on a small CI machine)
#   -f FIRST  the first of those cores (default 0), to time two builds side by side
#   -r REV    build this revision instead of HEAD
#   -k        keep the clone and its build folder (printed at the end)
#
# ccache is switched off for the build so that the figure is a true clean
# build. Prints wall and CPU seconds of the configure and of the build, and the
# ten slowest translation units from Ninja's log. Nothing is installed: run
# scripts/setup.sh first on a fresh machine.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

cores=2
first=0
rev=HEAD
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    -j) cores="$2"; shift 2 ;;
    -f) first="$2"; shift 2 ;;
    -r) rev="$2"; shift 2 ;;
    -k) keep=1; shift ;;
    --) shift; break ;;
    -h|--help) sed -n '2,15p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "build-time.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
case "$cores" in
  ''|*[!0-9]*|0) echo "build-time.sh: -j takes a whole number of cores, at least 1" >&2; exit 2 ;;
esac
case "$first" in
  ''|*[!0-9]*) echo "build-time.sh: -f takes a core number" >&2; exit 2 ;;
esac
available="$(nproc --all)"
if [ $((first + cores)) -gt "$available" ]; then
  echo "build-time.sh: this machine has only $available cores (0 to $((available - 1)))" >&2
  exit 2
fi

sha="$(git -C "$here" rev-parse --verify --quiet "$rev^{commit}")" \
  || { echo "build-time.sh: no commit '$rev' here" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/rivok-build-time.XXXXXX")"
if [ "$keep" -eq 0 ]; then
  trap 'rm -rf "$work"' EXIT
fi
git clone --quiet --no-hardlinks "$here" "$work/src"
git -C "$work/src" checkout --quiet --detach "$sha"
commit="$(git -C "$work/src" rev-parse --short HEAD)"

cpu_list="$first-$((first + cores - 1))"
export CCACHE_DISABLE=1
TIMEFORMAT='%R %U %S'

configure_times="$( { time taskset -c "$cpu_list" \
  cmake -S "$work/src" -B "$work/build" -G Ninja -DRIVOK_BUILD_TESTS=ON "$@" \
  > "$work/configure.log" 2>&1 ; } 2>&1 )" || { cat "$work/configure.log"; exit 1; }

build_times="$( { time taskset -c "$cpu_list" \
  cmake --build "$work/build" --parallel "$cores" > "$work/build.log" 2>&1 ; } 2>&1 )" \
  || { tail -50 "$work/build.log"; exit 1; }

read -r c_wall c_user c_sys <<< "$configure_times"
read -r b_wall b_user b_sys <<< "$build_times"
units="$(grep -c '\.o$' <(awk 'NR > 1 { print $4 }' "$work/build/.ninja_log") || true)"

echo "commit $commit on $cores cores ($cpu_list), extra arguments: ${*:-none}"
awk -v cw="$c_wall" -v cu="$c_user" -v cs="$c_sys" -v bw="$b_wall" -v bu="$b_user" -v bs="$b_sys" \
    -v n="$units" 'BEGIN {
  printf "configure: %7.1f s wall %8.1f s CPU\n", cw, cu + cs
  printf "build:     %7.1f s wall %8.1f s CPU  (%d objects)\n", bw, bu + bs, n
  printf "total:     %7.1f s wall %8.1f s CPU\n", cw + bw, cu + cs + bu + bs
}'
echo "slowest translation units (s):"
awk 'NR > 1 && $4 ~ /\.o$/ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$work/build/.ninja_log" \
  | sort -rn | head -10
if [ "$keep" -eq 1 ]; then
  echo "kept: $work"
fi
