#!/usr/bin/env bash
# The sanitizer runs: the whole C++ unit-test suite (and the corpus run) under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the concurrency test under
# ThreadSanitizer, each in a build directory of its own (build-asan, build-tsan, or under
# $SHADECAST_SANITIZE_BUILD). Any sanitizer report fails the run. Uses clang++ (or $CXX) and
# installs it, its sanitizer runtime and the build tools with apt-get when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${CXX:-clang++}
prefix=${SHADECAST_SANITIZE_BUILD:-build}

need=()
command -v "$cxx" >/dev/null || need+=(clang)
if [[ $cxx == clang* ]] &&
  ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.tsan-x86_64.a" >/dev/null; then
  need+=(libclang-rt-dev)
fi
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
[[ -e /usr/include/gtest/gtest.h ]] || need+=(libgtest-dev)
if ((${#need[@]})); then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${need[@]}"
fi

configure() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
    -DSHADECAST_SANITIZE="$2" >/dev/null
}

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: unit tests and corpus run"
configure "$prefix-asan" address,undefined
cmake --build "$prefix-asan" --target unit_tests corpus_roundtrip
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$prefix-asan/unit_tests" --gtest_brief=1
"$prefix-asan/corpus_roundtrip" --crates tests/corpus/crates.txt --registry /usr/share/cargo/registry

echo "== ThreadSanitizer: concurrency test"
configure "$prefix-tsan" thread
cmake --build "$prefix-tsan" --target unit_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  "$prefix-tsan/unit_tests" --gtest_filter='Concurrency.*'
