#!/usr/bin/env bash
# The derive's build script on the setups users build on, one check at a time:
#
#   tests/build/check.sh CHECK SCRATCH_DIR
#
# script  The build script alone, compiled as cargo compiles it and run as cargo runs it, with
#         stand-in compilers and archivers that record how they were called: which variable
#         chooses the compiler, its flags, the archiver and the C++ runtime, in the order of
#         Rust's C/C++ build helper; the variables announced to cargo; a RUSTC_WRAPPER that names
#         sccache wrapping the compiler; the units chosen by NUM_JOBS; the same compiler command
#         in every output directory; the platforms' own rules (Windows, Apple); the refusal of
#         MSVC hosts. And every unit set under core/units holds every source of the core once.
# cross   A user crate built with CXX=aarch64-linux-gnu-g++ for a cross target and HOST_CXX=g++
#         (at -j2), then with CXX_<host triple>=g++ and an explicit --target: both must build.
# ccache  Two cold builds of the user crate in two target directories with CXX="ccache g++" and
#         a fresh CCACHE_DIR: the first misses every unit, the second hits every one.
# sccache The same with RUSTC_WRAPPER=sccache and a fresh SCCACHE_DIR, on a server of its own.
# libcxx  The derive built with clang++ and libc++ (and linked with libc++ alone), and the
#         end-to-end tests run against it.
# mingw   Every unit set compiled for Windows with MinGW-w64 through the build script, warnings
#         and extensions as errors; compile only.
#
# Each check runs its tools in a clean environment (PATH, HOME and the toolchain's own
# variables), so that a CXX or RUSTC_WRAPPER of the caller's shell cannot change the outcome. A
# tool counts as there when it does its job in a probe (a compiler compiles a small program,
# clang++ links one against libc++, a cache prints its version), by its exit status: a tool
# that is missing or does not work says so on stderr and exits 77, which CTest reports as
# skipped. With SHADECAST_BUILD_TOOLS=required (set by .ci/run, which installs every tool) such
# a tool fails the check instead.
set -euo pipefail

if (($# != 2)); then
  echo "usage: $0 script|cross|ccache|sccache|libcxx|mingw SCRATCH_DIR" >&2
  exit 2
fi
check=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mkdir -p "$2" && cd "$2" && pwd)/$check
rm -rf "$scratch"
mkdir -p "$scratch"
derive=$repo/shadecast-derive

fail() {
  echo "build check $check: $*" >&2
  exit 1
}

skip() {
  if [[ ${SHADECAST_BUILD_TOOLS:-} == required ]]; then
    fail "$* (SHADECAST_BUILD_TOOLS=required: every tool must be there; .ci/run installs them)"
  fi
  echo "build check $check: SKIPPED: $*" >&2
  exit 77
}

# Runs a probe of a tool, in the clean environment the check runs it in: a command, given a
# program on standard input by `--program TEXT` and a hint for its failure by `--hint TEXT`
# first. Skips the check, saying what failed and how, unless the command succeeds.
probe() {
  local program= hint=
  while [[ $1 == --program || $1 == --hint ]]; do
    if [[ $1 == --program ]]; then program=$2; else hint=" ($2)"; fi
    shift 2
  done
  local output status=0
  output=$(cd "$scratch" && printf '%s\n' "$program" | clean "$@" 2>&1) || status=$?
  ((status == 0)) && return
  ((status != 127)) || skip "\`$1\` is not installed"
  skip "\`$*\` fails (exit $status): the tool does not work here$hint${output:+:
$(head -n 5 <<<"$output")}"
}

# A program that needs the C++ library's headers and its runtime.
cxx_program='#include <string>
int main() { return std::string("probe").size() == 5 ? 0 : 1; }'

# Runs a command with only PATH, HOME, the toolchain's variables and the given NAME=VALUE words.
clean() {
  local keep=(PATH="$PATH" HOME="$HOME")
  for var in RUSTUP_HOME CARGO_HOME RUSTUP_TOOLCHAIN; do
    if [[ -n ${!var:-} ]]; then keep+=("$var=${!var}"); fi
  done
  env -i "${keep[@]}" "$@"
}

host=$(rustc -vV | sed -n 's/^host: //p')
host_u=${host//-/_}

# A user crate with one derive use, built from the repository's crates.
user_crate() {
  mkdir -p "$scratch/user/src"
  cat >"$scratch/user/Cargo.toml" <<EOF
[package]
name = "user"
version = "0.1.0"
edition = "2021"
publish = false

[dependencies]
shadecast = { path = "$repo/shadecast" }

[workspace]
EOF
  cat >"$scratch/user/src/lib.rs" <<'EOF'
use shadecast::ShadeCast;
use std::borrow::Cow;

#[derive(ShadeCast)]
pub struct Entry<'a, T> {
    pub name: Cow<'a, str>,
    pub tags: Vec<&'a str>,
    pub value: T,
}

pub fn view<'a>(entry: &'a Entry<'static, u32>) -> Entry<'a, u32> {
    ShadeCast::shade_cast(entry)
}
EOF
}

# Builds the user crate offline into the target directory $1, with the rest as NAME=VALUE words
# and then cargo options.
build_user() {
  local target_dir=$1
  shift
  local vars=()
  while (($#)) && [[ $1 == *=* ]]; do
    vars+=("$1")
    shift
  done
  clean "${vars[@]}" cargo build --offline --quiet --manifest-path "$scratch/user/Cargo.toml" \
    --target-dir "$target_dir" "$@"
}

# Compiles the build script as cargo does, warnings denied, into $scratch/build-script.
compile_build_script() {
  rustc --crate-name build_script_build --edition=2021 --crate-type bin -C embed-bitcode=no -D warnings \
    "$derive/build.rs" -o "$scratch/build-script"
}

# Runs the build script as cargo would for the host $TARGET, with OUT_DIR $1 and the rest as
# NAME=VALUE words; its stdout goes to $1.stdout, its stderr to $1.stderr. Returns its status.
run_build_script() {
  local out=$1
  shift
  mkdir -p "$out"
  (cd "$derive" && clean CARGO_MANIFEST_DIR="$derive" OUT_DIR="$out" "$@" \
    "$scratch/build-script" >"$out.stdout" 2>"$out.stderr")
}

check_script() {
  compile_build_script
  # Stand-ins: every tool records its name, folder and arguments in $log, and a compiler makes
  # the object it is asked for.
  local bin=$scratch/bin log=$scratch/calls.log
  mkdir -p "$bin"
  cat >"$bin/stand-in" <<'EOF'
#!/usr/bin/env bash
echo "$(basename "$0") [$PWD] $*" >>"$STAND_IN_LOG"
while (($#)); do
  if [[ $1 == -o ]]; then : >"$2"; fi
  shift
done
EOF
  chmod +x "$bin/stand-in"
  for name in c++ g++ cxx-target cxx-target-u cxx-host cxx-plain ar ar-target ar-target-u \
    ar-host ar-plain sccache ccache other-wrapper; do
    ln -s stand-in "$bin/$name"
  done
  local base=(PATH="$bin:$PATH" STAND_IN_LOG="$log" TARGET="$host" HOST="$host" NUM_JOBS=2)
  run() {
    rm -f "$log"
    run_build_script "$scratch/out" "${base[@]}" "$@" || fail "the build script failed: $*
$(cat "$scratch/out.stderr")"
  }
  # The compiler of the first call, the archiver of the last, the runtime linked.
  compiler() { head -n 1 "$log" | cut -d ' ' -f 1; }
  archiver() { tail -n 1 "$log" | cut -d ' ' -f 1; }
  runtime() { sed -n 's/^cargo:rustc-link-lib=dylib=//p' "$scratch/out.stdout"; }

  # Each variable from the most specific name set down to the plain one; the lower ones are set
  # too, and must lose.
  local levels=("$host" "$host_u" HOST "")
  local names=(target target-u host plain)
  local i var level
  for ((i = 0; i < 4; i++)); do
    local vars=()
    for ((level = i; level < 4; level++)); do
      for var in CXX CXXFLAGS AR CXXSTDLIB; do
        local name=$var
        case ${levels[level]} in
          "") ;;
          HOST) name=HOST_$var ;;
          *) name=${var}_${levels[level]} ;;
        esac
        case $var in
          CXX) vars+=("$name=cxx-${names[level]}") ;;
          CXXFLAGS) vars+=("$name=-DFLAGS_${level}") ;;
          AR) vars+=("$name=ar-${names[level]}") ;;
          CXXSTDLIB) vars+=("$name=runtime-${names[level]}") ;;
        esac
      done
    done
    run "${vars[@]}"
    [[ $(compiler) == "cxx-${names[i]}" ]] || fail "level ${names[i]}: compiler $(compiler)"
    [[ $(archiver) == "ar-${names[i]}" ]] || fail "level ${names[i]}: archiver $(archiver)"
    [[ $(runtime) == "runtime-${names[i]}" ]] || fail "level ${names[i]}: runtime $(runtime)"
    [[ $(head -n 1 "$log" | grep -o -- "-DFLAGS_[0-9]") == "-DFLAGS_$i" ]] ||
      fail "level ${names[i]}: the flags passed are not those of that level: $(head -n 1 "$log")"
  done

  # Nothing set: c++ and ar, libstdc++, and every variable announced.
  run
  [[ $(compiler) == c++ && $(archiver) == ar && $(runtime) == stdc++ ]] ||
    fail "defaults: $(compiler), $(archiver), $(runtime)"
  for var in CXX CXXFLAGS AR CXXSTDLIB; do
    for name in "${var}_$host" "${var}_$host_u" "HOST_$var" "$var"; do
      grep -qxF "cargo:rerun-if-env-changed=$name" "$scratch/out.stdout" ||
        fail "$name is not announced with rerun-if-env-changed"
    done
  done
  grep -qxF "cargo:rustc-link-arg=-Wl,--no-undefined" "$scratch/out.stdout" ||
    fail "no --no-undefined on Linux"

  # The same command in every output directory but for the object; by a path in the crate, from
  # the crate's folder.
  run
  # The compilers run at once; the order in which they write down their calls is not theirs.
  grep -- " -c " "$log" | sed "s|$scratch/out/|OUT/|g" | LC_ALL=C sort >"$scratch/calls-1.log"
  rm -f "$log"
  run_build_script "$scratch/elsewhere" "${base[@]}" || fail "the build script failed"
  grep -- " -c " "$log" | sed "s|$scratch/elsewhere/|OUT/|g" | LC_ALL=C sort >"$scratch/calls-2.log"
  cmp -s "$scratch/calls-1.log" "$scratch/calls-2.log" ||
    fail "the compiler commands differ between output directories:
$(diff "$scratch/calls-1.log" "$scratch/calls-2.log")"
  grep -q "^c++ \[$derive\] .* -c core/units/2/[a-z_]*\.cpp -o OUT/" "$scratch/calls-1.log" ||
    fail "a unit is not compiled by its path in the crate, from the crate's folder:
$(cat "$scratch/calls-1.log")"

  # Compiler caches: a RUSTC_WRAPPER that caches C++ wraps the compiler, unless CXX names a
  # wrapper itself; other RUSTC_WRAPPERs do not.
  run RUSTC_WRAPPER="$bin/sccache"
  grep -q "^sccache .* c++ .*-c core/units/" "$log" || fail "RUSTC_WRAPPER=sccache does not wrap c++"
  run RUSTC_WRAPPER="$bin/sccache" CXX="ccache g++"
  grep -q "^ccache .* g++ .*-c core/units/" "$log" && ! grep -q "^sccache" "$log" ||
    fail "CXX=\"ccache g++\" is wrapped again by RUSTC_WRAPPER"
  run RUSTC_WRAPPER="$bin/other-wrapper"
  [[ $(compiler) == c++ ]] || fail "RUSTC_WRAPPER=other-wrapper wraps the C++ compiler"

  # The units by jobs: one set, compiled at once, the largest that the jobs allow.
  local jobs expected
  for jobs in 1 2 3 4 15 ""; do
    run NUM_JOBS="$jobs"
    case $jobs in 1 | "") expected=1 ;; 2) expected=2 ;; *) expected=3 ;; esac
    grep -o -- "-c core/units/[^ ]*" "$log" | sed 's/^-c //' | LC_ALL=C sort >"$scratch/units"
    (cd "$derive" && ls core/units/$expected/*.cpp | LC_ALL=C sort) | cmp -s - "$scratch/units" ||
      fail "NUM_JOBS=$jobs: compiled $(tr '\n' ' ' <"$scratch/units")instead of core/units/$expected"
  done

  # Every set holds every source of the core exactly once: each file that a layer's all.cpp
  # includes, in one unit through its layer's all.cpp or by itself.
  sources() {
    local source
    grep -ho '^#include "[a-z_]*/[a-z_]*\.cpp"' "$@" | sed 's/^#include "//; s/"$//' |
      while read -r source; do
        if [[ $source == */all.cpp ]]; then sources "$derive/core/$source"; else echo "$source"; fi
      done
  }
  local set
  sources "$derive"/core/*/all.cpp | LC_ALL=C sort >"$scratch/sources"
  [[ -s $scratch/sources ]] || fail "no sources found through the layers' all.cpp"
  for set in "$derive"/core/units/*/; do
    sources "$set"*.cpp | LC_ALL=C sort | cmp -s - "$scratch/sources" ||
      fail "${set#"$repo/"} does not include every source of the core exactly once:
$(sources "$set"*.cpp | LC_ALL=C sort | diff - "$scratch/sources")"
  done

  # Platforms. Windows (GNU): g++, no -fPIC, no ELF link argument, libstdc++. Apple: libc++, as
  # for -stdlib=libc++ anywhere.
  run TARGET=x86_64-pc-windows-gnu HOST=x86_64-pc-windows-gnu
  [[ $(compiler) == g++ && $(runtime) == stdc++ ]] || fail "windows-gnu: $(compiler), $(runtime)"
  if grep -q -- "-fPIC" "$log"; then fail "windows-gnu: -fPIC passed"; fi
  if grep -q "no-undefined" "$scratch/out.stdout"; then fail "windows-gnu: --no-undefined"; fi
  run TARGET=aarch64-apple-darwin HOST=aarch64-apple-darwin
  [[ $(runtime) == c++ ]] || fail "apple: runtime $(runtime)"
  run CXXFLAGS=-stdlib=libc++
  [[ $(runtime) == c++ ]] || fail "-stdlib=libc++: runtime $(runtime)"
  run CXXSTDLIB=
  [[ -z $(runtime) ]] || fail "CXXSTDLIB= links $(runtime)"

  # MSVC hosts: refused before any compiler runs, saying what works instead.
  rm -f "$log"
  if run_build_script "$scratch/out" "${base[@]}" TARGET=x86_64-pc-windows-msvc \
    HOST=x86_64-pc-windows-msvc; then
    fail "an MSVC host is not refused"
  fi
  [[ ! -e $log ]] || fail "an MSVC host ran $(compiler)"
  for text in "cannot build its C++ core with MSVC" "rustup toolchain install stable-x86_64-pc-windows-gnu" \
    "cargo +stable-x86_64-pc-windows-gnu build" "CXX naming" "--target x86_64-pc-windows-msvc"; do
    grep -qF -- "$text" "$scratch/out.stderr" || fail "the MSVC refusal does not say \"$text\":
$(cat "$scratch/out.stderr")"
  done
  echo "build check script: the build script reads its variables in order, wraps, picks units and refuses MSVC as it should"
}

check_cross() {
  [[ $host == x86_64-unknown-linux-gnu ]] || skip "the cross setup is checked on x86_64 Linux hosts only"
  probe --program "$cxx_program" aarch64-linux-gnu-g++ -std=c++20 -x c++ - -c -o probe-cross.o
  probe --program "$cxx_program" g++ -std=c++20 -x c++ - -o probe-gxx
  user_crate
  # Two jobs, then as many as there are cores: the derive linked from two unit sets.
  build_user "$scratch/target" CXX=aarch64-linux-gnu-g++ HOST_CXX=g++ -j 2 ||
    fail "CXX=aarch64-linux-gnu-g++ with HOST_CXX=g++ does not build"
  build_user "$scratch/target" CXX=aarch64-linux-gnu-g++ "CXX_$host_u=g++" --target "$host" ||
    fail "CXX=aarch64-linux-gnu-g++ with CXX_$host_u=g++ does not build"
  echo "build check cross: the host compiler is chosen over CXX for the target"
}

check_ccache() {
  probe ccache --version
  probe --program "$cxx_program" g++ -std=c++20 -x c++ - -o probe-gxx
  user_crate
  local cache=(CCACHE_DIR="$scratch/ccache" CXX="ccache g++")
  counter() { clean "${cache[@]}" ccache --print-stats | sed -n "s/^$1\t//p"; }
  hits() { echo $(($(counter direct_cache_hit) + $(counter preprocessed_cache_hit))); }
  build_user "$scratch/first" "${cache[@]}" || fail "the first build failed"
  local units
  units=$(counter cache_miss)
  ((units > 0 && $(hits) == 0)) || fail "the first build: $units misses, $(hits) hits"
  clean "${cache[@]}" ccache --zero-stats >/dev/null
  build_user "$scratch/second" "${cache[@]}" || fail "the second build failed"
  (($(hits) == units && $(counter cache_miss) == 0)) ||
    fail "the second build in another target directory hit $(hits) of $units units ($(counter cache_miss) misses)"
  echo "build check ccache: the second target directory hit all $units units"
}

check_sccache() {
  probe sccache --version
  probe --program "$cxx_program" g++ -std=c++20 -x c++ - -o probe-gxx
  user_crate
  # A server of its own: a fresh cache, a port no other server listens on, and stopped at the end.
  local port
  port=$((20000 + RANDOM % 20000))
  cache=(SCCACHE_DIR="$scratch/sccache" SCCACHE_SERVER_PORT="$port" SCCACHE_IDLE_TIMEOUT=120)
  clean "${cache[@]}" sccache --start-server >/dev/null || fail "sccache does not start"
  trap 'clean "${cache[@]}" sccache --stop-server >/dev/null 2>&1 || true' EXIT
  counter() { clean "${cache[@]}" sccache --show-stats | sed -n "s/^$1 *//p"; }
  build_user "$scratch/first" "${cache[@]}" RUSTC_WRAPPER=sccache || fail "the first build failed"
  local units
  units=$(counter 'Cache misses (C\/C++)')
  ((${units:-0} > 0)) || fail "the first build sent no C++ unit through sccache"
  clean "${cache[@]}" sccache --zero-stats >/dev/null
  build_user "$scratch/second" "${cache[@]}" RUSTC_WRAPPER=sccache || fail "the second build failed"
  [[ $(counter 'Cache hits (C\/C++)') == "$units" && -z $(counter 'Cache misses (C\/C++)') ]] ||
    fail "the second build in another target directory hit $(counter 'Cache hits (C\/C++)') of $units units"
  echo "build check sccache: RUSTC_WRAPPER=sccache cached the C++ units; the second target directory hit all $units"
}

check_libcxx() {
  # clang++ alone is not enough: without libc++'s headers and library it compiles nothing with
  # -stdlib=libc++.
  probe --program "$cxx_program" --hint "is libc++ installed? Debian: libc++-dev libc++abi-dev" \
    clang++ -std=c++20 -stdlib=libc++ -x c++ - -o probe-libcxx
  probe "$scratch/probe-libcxx"
  probe readelf --version
  clean CXX=clang++ CXXFLAGS="-stdlib=libc++ -Wall -Wextra -Wpedantic -Werror" \
    cargo test --offline --quiet --manifest-path "$repo/Cargo.toml" -p shadecast-e2e --lib \
    --target-dir "$scratch/target" || fail "the end-to-end tests fail with clang++ and libc++"
  local library
  library=$(ls "$scratch"/target/debug/deps/libshadecast_derive-*.so)
  readelf -d $library | grep -q 'NEEDED.*\[libc++\.so' || fail "the derive does not link libc++"
  if readelf -d $library | grep -q 'NEEDED.*libstdc++'; then fail "the derive links libstdc++"; fi
  echo "build check libcxx: the end-to-end tests pass on a derive built with clang++ and libc++"
}

check_mingw() {
  probe --program "$cxx_program" x86_64-w64-mingw32-g++-posix -std=c++20 -x c++ - -c -o probe-mingw.o
  probe x86_64-w64-mingw32-ar --version
  probe x86_64-w64-mingw32-objdump --version
  compile_build_script
  local target=x86_64-pc-windows-gnu jobs object
  for jobs in 1 2 3; do
    run_build_script "$scratch/out-$jobs" TARGET=$target HOST=$target NUM_JOBS=$jobs \
      CXX=x86_64-w64-mingw32-g++-posix AR=x86_64-w64-mingw32-ar \
      CXXFLAGS="-Wall -Wextra -Wpedantic -Werror" ||
      fail "MinGW-w64 does not compile the units of core/units/$jobs:
$(cat "$scratch/out-$jobs.stderr")"
    for object in "$scratch/out-$jobs"/*.o; do
      x86_64-w64-mingw32-objdump -f "$object" | grep -q 'file format pe-x86-64' ||
        fail "$object is not a Windows object"
    done
  done
  echo "build check mingw: every unit set compiles for Windows with MinGW-w64"
}

case $check in
  script | cross | ccache | sccache | libcxx | mingw) "check_$check" ;;
  *)
    echo "unknown check $check" >&2
    exit 2
    ;;
esac
