#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time, then reports per target the
# executions, the time and the findings (crash, leak, timeout and out-of-memory inputs).
#
#   fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 180; the targets (lexer, parser, derive, wire; all by
# default) run side by side, each with SHADECAST_FUZZ_WORKERS processes (default 1) that share
# its corpus. The build goes to $SHADECAST_FUZZ_BUILD (default build-fuzz); each target's grown
# corpus stays in <build>/corpus/<target> between runs (seeded from fuzz/corpus/), its findings
# go to <build>/findings/<target>/, its log to <build>/logs/<target>.log. Exits non-zero when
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

seeds_of() {
  case $1 in
    lexer | parser) echo fuzz/corpus/source ;;
    derive | wire) echo fuzz/corpus/items ;;
  esac
}

mkdir -p "$build/logs"
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  seeds=$(seeds_of "$target")
  if [[ $target == wire ]]; then
    mkdir -p "$build/wire-seeds"
    "$build/make_wire_seeds" "$build/wire-seeds" "$seeds"/* >/dev/null
    seeds=$build/wire-seeds
  fi
  # Deep nesting is part of what is fuzzed: the inputs may be long enough to reach every bound.
  flags=(-max_total_time="$seconds" -print_final_stats=1 -max_len=20000 -timeout=10
    -rss_limit_mb=2048 -artifact_prefix="$build/findings/$target/")
  if ((workers > 1)); then
    flags+=(-fork="$workers" -ignore_crashes=1)
  fi
  "$build/${target}_fuzz" "${flags[@]}" "$build/corpus/$target" "$seeds" \
    >"$build/logs/$target.log" 2>&1 &
done
status=0
wait || status=$?

printf '%-8s %14s %8s %9s %9s\n' target executions seconds exec/s findings
any=0
for target in "${targets[@]}"; do
  log=$build/logs/$target.log
  # One process reports `stat::number_of_executed_units`; fork mode reports `#N DONE` and the
  # workers' totals as `#N ... exec/s`.
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  [[ -n $execs ]] || execs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
  took=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | tail -1 | grep -oE '[0-9]+ second' |
    grep -oE '[0-9]+' || true)
  [[ -n $took ]] || took=$seconds
  findings=$(find "$build/findings/$target" -type f \( -name 'crash-*' -o -name 'leak-*' -o \
    -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l)
  ((findings == 0)) || any=1
  printf '%-8s %14s %8s %9s %9s\n' "$target" "${execs:-?}" "$took" \
    "$(( ${execs:-0} / (took > 0 ? took : 1) ))" "$findings"
done
if ((any)); then
  echo "findings are in $build/findings/; reproduce one with $build/<target>_fuzz <file>" >&2
  exit 1
fi
exit "$status"
