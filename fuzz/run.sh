#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time, then reports per target the
# executions, the time and the findings (crash, leak, timeout and out-of-memory inputs).
#
#   fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 180; the targets (lexer, parser, derive, wire; all by
# default) run side by side, each with $SHADECAST_FUZZ_WORKERS processes (default 1) that share
# its corpus, on inputs of at most $SHADECAST_FUZZ_MAX_LEN bytes (default 4096). The build goes to $SHADECAST_FUZZ_BUILD (default build-fuzz); each target's grown
# corpus stays in <build>/corpus/<target> between runs (seeded from $build/seeds, which fuzz/make_seeds.py writes), its findings
# go to <build>/findings/<target>/, its logs to <build>/logs/<target>.<worker>.log. Exits non-zero when
# any target has a finding. Installs clang and its sanitizer runtime with apt-get when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-180}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(lexer parser derive wire)
workers=${SHADECAST_FUZZ_WORKERS:-1}
build=${SHADECAST_FUZZ_BUILD:-build-fuzz}

need=()
command -v clang++ >/dev/null || need+=(clang)
compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
  need+=(libclang-rt-dev)
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
[[ -e /usr/include/gtest/gtest.h ]] || need+=(libgtest-dev)
if ((${#need[@]})); then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${need[@]}"
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSHADECAST_FUZZ=ON >/dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzz}" make_wire_seeds >/dev/null

# The seeds are made once per build directory from the unit tests' golden tables and the
# real-world corpus (fuzz/make_seeds.py).
[[ -d $build/seeds ]] || python3 fuzz/make_seeds.py "$build/seeds" >/dev/null
seeds_of() {
  case $1 in
    lexer | parser) echo "$build/seeds/source" ;;
    derive | wire) echo "$build/seeds/items" ;;
  esac
}

max_len=${SHADECAST_FUZZ_MAX_LEN:-4096}
mkdir -p "$build/logs"
for target in "${targets[@]}"; do
  rm -f "$build/logs/$target".*.log
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  seeds=$(seeds_of "$target")
  if [[ $target == wire ]]; then
    mkdir -p "$build/wire-seeds"
    "$build/make_wire_seeds" "$build/wire-seeds" "$seeds"/* >/dev/null
    seeds=$build/wire-seeds
  fi
  # The workers of one target share its corpus directory and pick up each other's finds.
  for ((w = 1; w <= workers; w++)); do
    "$build/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 -max_len="$max_len" \
      -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/findings/$target/" \
      "$build/corpus/$target" "$seeds" >"$build/logs/$target.$w.log" 2>&1 &
  done
done
status=0
for job in $(jobs -p); do
  wait "$job" || status=1
done

printf '%-8s %14s %8s %9s %9s\n' target executions seconds exec/s findings
any=0
for target in "${targets[@]}"; do
  execs=0
  for log in "$build/logs/$target".*.log; do
    n=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
    # A worker stopped by a finding prints no final statistics; its last status line counts.
    [[ -n $n ]] || n=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
    execs=$((execs + ${n:-0}))
  done
  mkdir -p "$build/findings/$target"
  findings=$(find "$build/findings/$target" -type f \( -name 'crash-*' -o -name 'leak-*' -o \
    -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  ((findings == 0)) || any=1
  printf '%-8s %14s %8s %9s %9s\n' "$target" "$execs" "$seconds" $((execs / seconds)) "$findings"
done
if ((any)); then
  echo "findings are in $build/findings/; reproduce one with $build/<target>_fuzz <file>" >&2
  exit 1
fi
exit "$status"
