#!/usr/bin/env python3
"""Compiler-level benchmarks of the ShadeCast derive, measured side by side in one run.

    bench/compiler_bench.py cold   [--runs N] [--jobs 2,15] [--work DIR]
    bench/compiler_bench.py expand [--runs N] [--types 2000] [--work DIR]

`cold`: a fresh user crate with one use of the derive, built with `cargo build` (dev profile)
from an empty target directory, once per derive and `-j` value in each round, rounds
interleaved. Wall and user CPU time (of cargo and everything it runs), medians. Derives: the
floor (no dependencies, returns nothing), the peer (parses and builds its variant structure on
the packaged syntax and derive-helper libraries, returns nothing) and ShadeCast as this checkout
has it. The trait and derive crates are built as a registry's would be, without incremental
compilation; the user crate is incremental. The goal: ShadeCast takes at most half the peer's wall
and user CPU time.

`expand`: a crate of `--types` derived structs, each with a lifetime, two type parameters and
ten fields of mixed types, compiled by the nightly compiler with `-Z time-passes`; the
`expand_crate` pass, less that of the same crate without derives, per type, medians. Derives:
none (the baseline), the compiler's builtin `#[derive(Clone)]`, the floor, the peer,
ShadeCast, the last two also with the derive crate and its dependencies optimised
(`profile.dev.build-override`), and the output floor: a derive that returns ShadeCast's output
for each type, made by the compiler from its text, which is what taking in that output costs
any derive. The goals: ShadeCast costs no more than the builtin derive and at most half the
peer, in the same profile.

The crates are generated under `--work` (default: a `shadecast-bench` folder in the temporary
directory), each workspace with its own target directory; ShadeCast's crates are copied from
this checkout at the start of every run. The peer builds offline from Debian's cargo registry
folder through a source replacement written into its generated workspace.
"""

import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
TEMPLATES = Path(__file__).resolve().parent / "crates"
REGISTRY = Path("/usr/share/cargo/registry")
# Debian's packaged token library asks for a compiler feature that nightly has removed; with no
# feature allowed its build script leaves it out.
NIGHTLY_RUSTFLAGS = "-Zallow-features="

WORKSPACE_MANIFEST = """\
[workspace]
resolver = "2"
members = [{members}]

[workspace.package]
version = "0.1.0"
edition = "2021"
{profile}"""

# The trait and derive crates reach a user as dependencies from a registry, which cargo builds
# without incremental compilation; only the user's own crate is incremental. Here they are path
# dependencies, so the workspace says so (for every derive alike).
DEPENDENCY_PROFILE = """
[profile.dev.package.shadecast]
incremental = false

[profile.dev.package.shadecast-derive]
incremental = false
"""

OPTIMISED_PROFILE = """
# Build the derive crate and its dependencies optimised; the user crate stays in the dev profile.
[profile.dev.build-override]
opt-level = 3
"""

SOURCE_REPLACEMENT = f"""\
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "{REGISTRY}"

[net]
offline = true
"""

USER_MANIFEST = """\
[package]
name = "user"
version.workspace = true
edition.workspace = true
publish = false

[dependencies]
{dependency}"""

COLD_USER_SOURCE = """\
use shadecast::ShadeCast;
use std::borrow::Cow;

#[derive(ShadeCast)]
pub struct Entry<'a, T> {
    pub name: Cow<'a, str>,
    pub tags: Vec<&'a str>,
    pub size: u64,
    pub value: T,
}
"""

# One derived type of the expansion crate, shared with bench/core_bench.cpp; each copy gets its
# own name and the derive attribute, if any.
EXPAND_TYPE = (Path(__file__).resolve().parent / "expansion_row.rs").read_text()


def expand_type(attr, i):
    return attr + EXPAND_TYPE.replace("pub struct Row<", f"pub struct Row{i}<", 1)


DERIVES = {
    "floor": "derive with no dependencies, returns nothing (floor)",
    "peer": "syntax-library peer: parses, builds its variant structure",
    "ours": "ShadeCast",
}


def fail(message):
    sys.exit(f"compiler_bench: {message}")


def copy_tree(source, destination, names):
    destination.mkdir(parents=True, exist_ok=True)
    for name in names:
        path = source / name
        if path.is_dir():
            shutil.copytree(path, destination / name, ignore=shutil.ignore_patterns("target"))
        elif path.exists():
            shutil.copy2(path, destination / name)


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


def make_workspace(root, derive, user_source, optimised=False):
    """A workspace `root` with the crate `user` (source `user_source`) and, unless `derive` is
    None, the trait crate `shadecast` on the derive crate `shadecast-derive` of that kind. Keeps
    an existing target directory and lock file; renews every source."""
    root.mkdir(parents=True, exist_ok=True)
    for crate in ["shadecast", "shadecast-derive"]:
        shutil.rmtree(root / crate, ignore_errors=True)
    members = ['"user"']
    dependency = ""
    if derive is not None:
        members += ['"shadecast"', '"shadecast-derive"']
        dependency = 'shadecast = { path = "../shadecast" }\n'
        copy_tree(REPO / "shadecast", root / "shadecast", ["Cargo.toml", "src"])
        if derive == "ours":
            copy_tree(REPO / "shadecast-derive", root / "shadecast-derive",
                      ["Cargo.toml", "build.rs", "src", "core"])
        else:
            template = {"floor": "empty-derive", "peer": "peer-derive",
                        "replay": "replay-derive"}[derive]
            copy_tree(TEMPLATES / template, root / "shadecast-derive", ["Cargo.toml", "src"])
    write(root / "Cargo.toml", WORKSPACE_MANIFEST.format(
        members=", ".join(members),
        profile=(DEPENDENCY_PROFILE if derive is not None else "")
        + (OPTIMISED_PROFILE if optimised else "")))
    write(root / ".cargo" / "config.toml", SOURCE_REPLACEMENT)
    write(root / "user" / "Cargo.toml", USER_MANIFEST.format(dependency=dependency))
    write(root / "user" / "src" / "lib.rs", user_source)
    return root


def environment(nightly=False):
    env = dict(os.environ)
    for var in ["RUSTFLAGS", "CARGO_ENCODED_RUSTFLAGS", "RUSTC_WRAPPER", "CARGO_BUILD_RUSTC_WRAPPER",
                "CARGO_TARGET_DIR", "CARGO_BUILD_JOBS", "CARGO_INCREMENTAL"]:
        env.pop(var, None)
    if nightly:
        env["RUSTFLAGS"] = NIGHTLY_RUSTFLAGS
        env["CARGO_INCREMENTAL"] = "0"
    return env


def run(command, cwd, env):
    """Runs `command`; returns (wall seconds, user CPU seconds, stdout text, stderr text)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        fail(f"`{' '.join(command)}` failed in {cwd}:\n{result.stdout}{result.stderr}")
    return wall, after.ru_utime - before.ru_utime, result.stdout, result.stderr


def tool_versions(nightly=False):
    toolchain = ["+nightly"] if nightly else []
    rustc = subprocess.run(["rustc", *toolchain, "--version"], capture_output=True, text=True)
    cxx = os.environ.get("CXX", "c++").split()[0]
    compiler = subprocess.run([cxx, "--version"], capture_output=True, text=True)
    lines = [rustc.stdout.strip(), compiler.stdout.splitlines()[0] if compiler.stdout else cxx]
    return "; ".join(lines) + f"; {os.cpu_count()} cores"


def ratio(a, b):
    return f"{a / b:.2f}" if b > 0 else "-"


def cold(args):
    work = args.work / "cold"
    if not REGISTRY.is_dir():
        fail(f"{REGISTRY} is missing: install the Debian package of the crate that "
             f"{TEMPLATES / 'peer-derive' / 'Cargo.toml'} depends on")
    roots = {derive: make_workspace(work / derive, derive, COLD_USER_SOURCE) for derive in DERIVES}
    env = environment()
    jobs = [int(j) for j in args.jobs.split(",")]
    # A first build of each makes the lock file and warms the file cache; it is not counted.
    for derive, root in roots.items():
        shutil.rmtree(root / "target", ignore_errors=True)
        run(["cargo", "build", "-q", "-p", "user"], root, env)
    figures = {(derive, j): [] for derive in DERIVES for j in jobs}
    for round_ in range(args.runs):
        for j in jobs:
            for derive, root in roots.items():
                shutil.rmtree(root / "target", ignore_errors=True)
                wall, user, _, _ = run(["cargo", "build", "-q", "-p", "user", "-j", str(j)], root,
                                       env)
                figures[(derive, j)].append((wall, user))
        print(f"round {round_ + 1} of {args.runs} done", file=sys.stderr)

    def median(derive, j, k):
        return statistics.median(figure[k] for figure in figures[(derive, j)])

    print(f"Cold `cargo build` (dev profile) of a user crate with one derive use, from an empty "
          f"target directory; median of {args.runs}, rounds interleaved ({tool_versions()}).")
    print()
    header = "| derive |"
    rule = "| --- |"
    for j in jobs:
        header += f" wall -j{j} | user CPU -j{j} |"
        rule += " ---: | ---: |"
    print(header)
    print(rule)
    for derive, name in DERIVES.items():
        line = f"| {name} |"
        for j in jobs:
            line += f" {median(derive, j, 0):.2f} s | {median(derive, j, 1):.2f} s |"
        print(line)
    line = "| **ShadeCast / peer** (goal: at most 0.50) |"
    for j in jobs:
        line += (f" **{ratio(median('ours', j, 0), median('peer', j, 0))}** |"
                 f" **{ratio(median('ours', j, 1), median('peer', j, 1))}** |")
    print(line)


EXPAND_TIME = re.compile(r"time:\s+([0-9.]+);.*\sexpand_crate\s*$", re.MULTILINE)


def expand(args):
    work = args.work / "expand"
    if not REGISTRY.is_dir():
        fail(f"{REGISTRY} is missing: install the Debian package of the crate that "
             f"{TEMPLATES / 'peer-derive' / 'Cargo.toml'} depends on")

    def source(attr, types=args.types):
        head = "#![allow(dead_code)]\nuse std::borrow::Cow;\n"
        if attr.startswith("#[derive(ShadeCast"):
            head += "use shadecast::ShadeCast;\n"
        return head + "".join(expand_type(attr, i) for i in range(types))

    derived = "#[derive(ShadeCast)]\n"
    variants = {
        "none": ("no derive (the baseline)", None, source(""), False),
        "clone": ("builtin `#[derive(Clone)]`", None, source("#[derive(Clone)]\n"), False),
        "floor": ("derive with no dependencies, returns nothing (floor)", "floor", source(derived),
                  False),
        "peer": ("syntax-library peer, parses only (dev)", "peer", source(derived), False),
        "peer-opt": ("syntax-library peer, parses only (optimised)", "peer", source(derived), True),
        "replay": ("ShadeCast's output made from its text, no other work (output floor)",
                   "replay", source(derived), False),
        "ours": ("ShadeCast (dev)", "ours", source(derived), False),
        "ours-opt": ("ShadeCast (optimised)", "ours", source(derived), True),
    }
    env = environment(nightly=True)
    check = ["cargo", "+nightly", "rustc", "-q", "-p", "user", "--lib", "--profile", "check", "--"]
    # ShadeCast's output for one type, as the compiler prints the expanded crate: the replayed
    # output of the output floor.
    probe = make_workspace(work / "probe", "ours", source(derived, types=1))
    _, _, expanded, _ = run(check + ["-Zunpretty=expanded"], probe, env)
    lines = expanded.splitlines(keepends=True)
    first_impl = next((i for i, line in enumerate(lines) if line.startswith("impl")), None)
    if first_impl is None:
        fail(f"no impl in the expanded probe crate:\n{expanded}")
    roots = {key: make_workspace(work / key, derive, text, optimised)
             for key, (_, derive, text, optimised) in variants.items()}
    write(roots["replay"] / "shadecast-derive" / "src" / "expansion.rs.txt",
          "".join(lines[first_impl:]))
    command = check + ["-Ztime-passes"]

    def measure(root):
        (root / "user" / "src" / "lib.rs").touch()
        _, _, _, stderr = run(command, root, env)
        found = EXPAND_TIME.findall(stderr)
        if not found:
            fail(f"no expand_crate time in the output of {root}:\n{stderr[-2000:]}")
        return float(found[-1])

    # Builds the dependencies and warms up; not counted.
    for root in roots.values():
        measure(root)
    figures = {key: [] for key in variants}
    for round_ in range(args.runs):
        for key, root in roots.items():
            figures[key].append(measure(root))
        print(f"round {round_ + 1} of {args.runs} done", file=sys.stderr)
    # Per type: each round's figure less the baseline's of the same round.
    per_type = {key: statistics.median((t - base) / args.types * 1e6
                                       for t, base in zip(figures[key], figures["none"]))
                for key in variants}
    totals = {key: statistics.median(figures[key]) for key in variants}

    print(f"Macro expansion (`-Z time-passes`, expand_crate) of {args.types} structs, each with "
          f"a lifetime, two type parameters and ten fields; less the crate without derives, "
          f"median of {args.runs}, rounds interleaved ({tool_versions(nightly=True)}).")
    print()
    print("| derive | expand_crate | per type |")
    print("| --- | ---: | ---: |")
    for key, (name, _, _, _) in variants.items():
        cost = "-" if key == "none" else f"{per_type[key]:.1f} µs"
        print(f"| {name} | {totals[key] * 1e3:.0f} ms | {cost} |")
    print(f"| **ShadeCast / builtin Clone**, dev (goal: at most 1.00) | |"
          f" **{ratio(per_type['ours'], per_type['clone'])}** |")
    print(f"| **ShadeCast / peer**, dev (goal: at most 0.50) | |"
          f" **{ratio(per_type['ours'], per_type['peer'])}** |")
    print(f"| ShadeCast / peer, optimised | | {ratio(per_type['ours-opt'], per_type['peer-opt'])} |")
    print(f"| output floor / builtin Clone | | {ratio(per_type['replay'], per_type['clone'])} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("measurement", choices=["cold", "expand"])
    parser.add_argument("--runs", type=int, default=5, help="rounds; the medians are taken")
    parser.add_argument("--jobs", default=f"2,{os.cpu_count()}",
                        help="the -j values of the cold build, comma separated")
    parser.add_argument("--types", type=int, default=2000, help="derived types to expand")
    parser.add_argument("--work", type=Path,
                        default=Path(tempfile.gettempdir()) / "shadecast-bench",
                        help="where the generated crates and their target directories go")
    args = parser.parse_args()
    args.work = args.work.resolve()
    {"cold": cold, "expand": expand}[args.measurement](args)


if __name__ == "__main__":
    main()
