#!/usr/bin/env bash
# Packaging test: the two crates, packaged as they would be published, are whole.
#
#   tests/package/check.sh SCRATCH_DIR
#
# 1. `cargo package --offline --no-verify` packages `shadecast` and `shadecast-derive` (with the
#    working tree's changes, committed or not).
# 2. The derive's file list must hold its build script, its bridge and every file of the C++
#    core under shadecast-derive/core/; the README both manifests name must be packaged too.
#    Both `.crate` files must hold the license texts their `license` field names (LICENSE-MIT,
#    LICENSE-APACHE) as files equal to the repository's, not as links.
# 3. The `.crate` files are unpacked into SCRATCH_DIR/unpacked, beside a copy of the end-to-end
#    crate (tests/e2e) and its compile-fail cases (tests/ui), in a workspace that takes the
#    crates from the unpacked packages only: no path leads back into the repository.
# 4. `cargo test` runs the unpacked `shadecast` crate's tests and doctests and the end-to-end
#    tests against the unpacked crates, offline.
#
# CARGO names the cargo to run (default: `cargo` on PATH). Everything is written under
# SCRATCH_DIR, which is emptied first.
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 SCRATCH_DIR" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mkdir -p "$1" && cd "$1" && pwd)
cargo=${CARGO:-cargo}
version=$(sed -n 's/^version *= *"\(.*\)"/\1/p' "$repo/Cargo.toml" | head -n 1)
fail() {
  echo "package check: $*" >&2
  exit 1
}

rm -rf "$scratch/target" "$scratch/unpacked"
mkdir -p "$scratch/target"
cd "$repo"

# 1. Package. Others may be editing the checkout, hence --allow-dirty: what is packaged is what
# is in the working tree.
"$cargo" package --offline --no-verify --allow-dirty --quiet \
  -p shadecast -p shadecast-derive --target-dir "$scratch/target"
packages=$scratch/target/package
for crate in shadecast shadecast-derive; do
  [[ -f $packages/$crate-$version.crate ]] || fail "no $crate-$version.crate in $packages"
done

# 2. The derive's files: every file of the core on disk must be listed.
listed=$scratch/target/derive-files.txt
"$cargo" package --offline --allow-dirty --list -p shadecast-derive >"$listed"
for file in Cargo.toml build.rs src/lib.rs README.md; do
  grep -qxF "$file" "$listed" || fail "shadecast-derive's package lacks $file"
done
core_files=0
while IFS= read -r file; do
  core_files=$((core_files + 1))
  grep -qxF "$file" "$listed" || fail "shadecast-derive's package lacks $file"
done < <(cd shadecast-derive && find core -type f ! -name '*.swp' ! -name '*~' | LC_ALL=C sort)
((core_files > 0)) || fail "no C++ core under shadecast-derive/core"
grep -qx 'core/[a-z_]*/all\.cpp' "$listed" || fail "no layer unity file core/<layer>/all.cpp listed"
"$cargo" package --offline --allow-dirty --list -p shadecast | grep -qxF README.md ||
  fail "shadecast's package lacks README.md"

# The license texts, read from the `.crate` files themselves.
for crate in shadecast shadecast-derive; do
  for license in LICENSE-MIT LICENSE-APACHE; do
    member=$crate-$version/$license
    tar -tvzf "$packages/$crate-$version.crate" "$member" 2>/dev/null | grep -q '^-' ||
      fail "$crate-$version.crate lacks $license as a file"
    tar -xOzf "$packages/$crate-$version.crate" "$member" | cmp -s - "$license" ||
      fail "$crate-$version.crate: $license differs from the repository's"
  done
done

# 3. Unpack beside copies of the end-to-end crate and its cases, at the same relative places as
# in the repository (tests/e2e finds `shadecast` at ../../shadecast and the cases at ../ui).
ws=$scratch/unpacked
mkdir -p "$ws/tests" "$ws/.cargo"
for crate in shadecast shadecast-derive; do
  tar -xzf "$packages/$crate-$version.crate" -C "$ws"
  mv "$ws/$crate-$version" "$ws/$crate"
done
cp -R tests/e2e tests/ui "$ws/tests/"
rm -rf "$ws/tests/e2e/target"
cat >"$ws/Cargo.toml" <<EOF
[workspace]
resolver = "2"
members = ["shadecast", "shadecast-derive", "tests/e2e"]

[workspace.package]
version = "$version"
edition = "2021"
EOF
# The packaged `shadecast` names its derive by version only, as it will on the registry; take
# it from the unpacked package. The patch applies to every cargo started under this directory,
# the compile-fail harness's own included.
cat >"$ws/.cargo/config.toml" <<'EOF'
[patch.crates-io]
shadecast-derive = { path = "shadecast-derive" }

[net]
offline = true
EOF
# Nothing outside the unpacked crates may be reachable from their manifests.
if grep -En 'path *= *"(\.\.|/)' "$ws/shadecast/Cargo.toml" "$ws/shadecast-derive/Cargo.toml"; then
  fail "an unpacked manifest names a path outside its package"
fi

# 4. Build and test against the unpacked crates.
cd "$ws"
"$cargo" test --offline --target-dir "$ws/target" -p shadecast -p shadecast-e2e
echo "package check: both crates package whole; the end-to-end tests pass against them"
