#!/usr/bin/env bash
# Measures what continuous integration costs: `.ci/run` from a fresh clone of the committed tree,
# with an empty compiler cache, on the cores given (two by default, as the smallest CI machine
# has), then once more from a second fresh clone with the cache the first run left (warm).
# Prints the wall time of configure, build and tests, the CPU time of the whole run and of its
# build and tests, the load of the machine before and after, the slowest compiles (CPU) and links
# (wall), and the heaviest compile's peak memory. The wall time needs an otherwise idle machine;
# the CPU seconds depend far less on the cores and the load, so any machine can take them, on all
# its cores (--cores 0-7), to compare two commits measured alternately in one sitting.
# Usage: scripts/ci-budget.sh [--cores LIST] [--cold-only] [--keep] [revision]
#   --cores LIST   cores to pin the runs to (taskset list, default 0,1)
#   --cold-only    skip the warm run
#   --keep         keep the work folder (clones, caches, logs) and print where it is
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=0,1
warm=1
keep=0
revision=HEAD
while [ $# -gt 0 ]; do
    case $1 in
        --cores) cores=$2; shift 2 ;;
        --cold-only) warm=0; shift ;;
        --keep) keep=1; shift ;;
        -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
        *) revision=$1; shift ;;
    esac
done
"$root/scripts/install-deps.sh"
for tool in taskset ccache git; do
    command -v "$tool" >/dev/null || { echo "ci-budget: $tool is missing" >&2; exit 1; }
done
real_ccache=$(command -v ccache)

work=$(mktemp -d "${TMPDIR:-/tmp}/ci-budget.XXXXXX")
cleanup() { [ "$keep" -eq 1 ] && echo "work folder: $work" || rm -rf "$work"; }
trap cleanup EXIT
commit=$(git -C "$root" rev-parse "$revision")

# Every compile goes through this stand-in for ccache, which records its CPU time and peak memory.
mkdir -p "$work/bin"
cat >"$work/bin/ccache" <<'EOF'
#!/usr/bin/env bash
out=?
args=("$@")
for ((i = 0; i < ${#args[@]}; ++i)); do
    [ "${args[i]}" = "-o" ] && out=${args[i + 1]}
done
exec /usr/bin/time -a -o "$CI_BUDGET_COMPILES" -f "%U %S %M $out" "$CI_BUDGET_CCACHE" "$@"
EOF
chmod +x "$work/bin/ccache"

# run <name>: a fresh clone, then .ci/run in it on the pinned cores.
run() {
    local name=$1 dir="$work/$1"
    git clone -q --no-hardlinks "$root" "$dir/src"
    git -C "$dir/src" checkout -q "$commit"
    : >"$dir/compiles.txt"
    local load_before
    load_before=$(cut -d' ' -f1-3 /proc/loadavg)
    local start=$SECONDS
    (
        cd "$dir/src"
        export PATH="$work/bin:$PATH" CCACHE_DIR="$work/ccache" CI_BUDGET_COMPILES="$dir/compiles.txt"
        export CI_BUDGET_CCACHE="$real_ccache"
        /usr/bin/time -o "$dir/cpu.txt" -f "%U %S" \
            taskset -c "$cores" .ci/run >"$dir/ci.log" 2>&1
    ) || { echo "ci-budget: .ci/run failed in the $name run, see $dir/ci.log" >&2; keep=1; exit 1; }
    local wall=$((SECONDS - start))
    local load_after
    load_after=$(cut -d' ' -f1-3 /proc/loadavg)
    report "$name" "$dir" "$wall" "$load_before" "$load_after"
}

# report <name> <dir> <wall seconds> <load before> <load after>
report() {
    local name=$1 dir=$2 wall=$3
    local build="$dir/src/build"
    echo "== $name run (cores $cores, commit ${commit:0:10})"
    printf 'wall: %d min %02d s; load before %s, after %s\n' $((wall / 60)) $((wall % 60)) "$4" "$5"
    awk '{ printf "CPU of the whole run: %.0f s user, %.0f s system\n", $1, $2 }' "$dir/cpu.txt"
    grep -E "^(build|test) CPU:" "$dir/ci.log" || true
    # The ninja log holds start and end of every edge in milliseconds; configure and tests are
    # timed from the CI log's own stamps where ctest prints them.
    local build_s test_s
    build_s=$(awk 'NR > 1 { if (min == "" || $1 < min) min = $1; if ($2 > max) max = $2 }
                   END { printf "%.0f", (max - min) / 1000 }' "$build/.ninja_log")
    test_s=$(sed -n 's/^Total Test time (real) = *\([0-9]*\).*/\1/p' "$dir/ci.log")
    echo "build (ninja, first edge to last): $build_s s; tests: ${test_s:-?} s;" \
         "setup and configure: $((wall - build_s - ${test_s:-0})) s"
    grep -E "tests passed|tests failed" "$dir/ci.log" | sed 's/^/tests: /'
    awk '{ cpu += $1 + $2 } END { printf "compiles: %d, %.0f s CPU\n", NR, cpu }' "$dir/compiles.txt"
    echo "slowest compiles (CPU s, peak MB, object):"
    awk '{ printf "%8.1f %6.0f %s\n", $1 + $2, $3 / 1024, $4 }' "$dir/compiles.txt" | sort -rn | sed -n 1,20p
    echo "heaviest compile (peak MB):"
    awk '{ printf "%6.0f %s\n", $3 / 1024, $4 }' "$dir/compiles.txt" | sort -rn | sed -n 1p
    echo "slowest links (wall s):"
    awk 'NR > 1 && $4 !~ /\.o$/ && $4 !~ /\.a$/ { printf "%8.1f %s\n", ($2 - $1) / 1000, $4 }' \
        "$build/.ninja_log" | sort -rn | sed -n 1,20p
}

run cold
if [ "$warm" -eq 1 ]; then
    run warm
fi
