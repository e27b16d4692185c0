#!/usr/bin/env python3
"""Compiler-level benchmarks of the ShadeCast derive, measured side by side in one run.

    bench/compiler_bench.py cold   [--runs N] [--jobs 2,15] [--scenarios LIST] [--work DIR]
                                   [--before DIR]
    bench/compiler_bench.py expand [--runs N] [--types 2000] [--work DIR] [--before DIR]
    bench/compiler_bench.py check  [--work DIR]

Derives: the floor (no dependencies, returns nothing), the peer (bench/crates/peer-derive:
ShadeCast's derive written the usual way, on Debian's packaged syntax library with its `full`,
`fold` and `visit` features, its token and quoting libraries and its derive-helper library) and
ShadeCast as this checkout has it. Before measuring, each command checks that the peer and
ShadeCast emit the same impls (`check` does only that): token for token, outside the compiler
(ShadeCast's core through its expansion tool against the peer's derive through
`peer-dump`, the spacing of punctuation aside, which the syntax library does not keep), and
inside it, as the nightly compiler's `-Zunpretty=expanded` prints the expanded crate.

`cold`: a fresh user crate with one use of the derive, built with `cargo build` (dev profile)
from an empty target directory, once per derive, scenario and `-j` value in each round, rounds
interleaved. Wall and user CPU time (of cargo and everything it runs), medians. Scenarios:
cold, where the build compiles everything the derive needs; marginal, where the project
already builds the syntax, token and quoting libraries with the features the peer asks for, for
other derives (bench/crates/other-derives, built first and not counted), so that the peer pays
only for its derive-helper library and its own crate, and ShadeCast for all of it still; and,
when sccache is on the PATH, cached: the cold build with `RUSTC_WRAPPER=sccache` on a cache
that a first build of the same crates filled (a server of the benchmark's own, under `--work`),
as a CI with a compiler cache builds; and project, where the user crate is a project on the
serialization library's derive and its JSON crate (Debian's serde, serde_derive and serde_json),
which then adds the derive: the figure is what the derive adds to that project's cold build,
round by round against the project alone, with ShadeCast's build script running beside the
rest of the build. The trait and derive crates are built as a registry's would be, without
incremental compilation; the user crate is incremental. The goals: ShadeCast takes at most
half the peer's wall and user CPU time cold, and no more than the peer where the project builds
the syntax library already (marginal, project).

`expand`: a crate of `--types` derived structs, each with a lifetime, two type parameters and
ten fields of mixed types, compiled by the nightly compiler with `-Z time-passes`; the
`expand_crate` pass, less that of the same crate without derives, per type, medians. Derives:
none (the baseline), the compiler's builtin `#[derive(Clone)]`, the floor, the peer,
ShadeCast, and the text floor: a derive that returns ShadeCast's output for each type, parsed
by the compiler from its text (`TokenStream::from_str`), which is about what handing over and
taking in that output costs any derive; the last three also with the derive crate and its
dependencies optimised (`profile.dev.build-override`). The goals: ShadeCast costs at most 0.45
of the peer in the dev profile, and at most 1.25 times the text floor optimised.

`--before DIR` measures a second checkout of ShadeCast (its `shadecast` and `shadecast-derive`
folders) beside this one, in the same rounds: a change's figures before and after.

The crates are generated under `--work` (default: a `shadecast-bench` folder in the temporary
directory), each workspace with its own target directory; ShadeCast's crates are copied from
this checkout at the start of every run. The peer builds offline from Debian's cargo registry
folder through a source replacement written into its generated workspace. The expansion tool is
built from this checkout with CMake under `--work`.
"""

import argparse
import json
import os
import re
import resource
import shutil
import socket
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

# The types whose impls the peer and ShadeCast must agree on before anything is measured.
# One derived type of the expansion crate, shared with bench/core_bench.cpp; each copy gets its
# own name and the derive attribute, if any.
EXPAND_TYPE = (Path(__file__).resolve().parent / "expansion_row.rs").read_text()


def expand_type(attr, i):
    return attr + EXPAND_TYPE.replace("pub struct Row<", f"pub struct Row{i}<", 1)


DERIVES = {
    "floor": "derive with no dependencies, returns nothing (floor)",
    "peer": "syntax-library peer, emits the same impl",
    "ours": "ShadeCast",
}

# The checkout that `--before` names, measured as the derive "before".
BEFORE = None

# The packages of the syntax-library stack that the marginal scenario has built already.
SHARED_STACK = {"syn", "quote", "proc-macro2", "unicode-ident"}


def fail(message):
    sys.exit(f"compiler_bench: {message}")


def copy_tree(source, destination, names):
    """Copies `names` of `source` into `destination`. The bench's own crates keep their manifests
    as `Cargo.toml.in`, copied as `Cargo.toml`: three of them are packages named
    `shadecast-derive`, which a git dependency on this repository would otherwise find beside the
    real one (cargo then skips all but one of them, perhaps the real one)."""
    destination.mkdir(parents=True, exist_ok=True)
    for name in names:
        path = source / name
        if name == "Cargo.toml" and not path.exists() and (source / "Cargo.toml.in").exists():
            path = source / "Cargo.toml.in"
        if path.is_dir():
            shutil.copytree(path, destination / name, ignore=shutil.ignore_patterns("target"))
        elif path.exists():
            shutil.copy2(path, destination / name)


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


def make_workspace(root, derive, user_source, optimised=False, other_derives=False,
                   dependencies=""):
    """A workspace `root` with the crate `user` (source `user_source`, further `dependencies`
    lines of its manifest) and, unless `derive` is None, the trait crate `shadecast` on the
    derive crate `shadecast-derive` of that kind; with `other_derives`, the crate
    `other-derives` too. Keeps an existing target directory and lock file; renews every
    source."""
    root.mkdir(parents=True, exist_ok=True)
    for crate in ["shadecast", "shadecast-derive", "other-derives"]:
        shutil.rmtree(root / crate, ignore_errors=True)
    members = ['"user"']
    if other_derives:
        members.append('"other-derives"')
        copy_tree(TEMPLATES / "other-derives", root / "other-derives", ["Cargo.toml", "src"])
    dependency = dependencies
    if derive is not None:
        members += ['"shadecast"', '"shadecast-derive"']
        dependency += 'shadecast = { path = "../shadecast" }\n'
        checkout = BEFORE if derive == "before" else REPO
        copy_tree(checkout / "shadecast", root / "shadecast", ["Cargo.toml", "src"])
        if derive in ("ours", "before"):
            copy_tree(checkout / "shadecast-derive", root / "shadecast-derive",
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


def require_registry():
    if not REGISTRY.is_dir():
        fail(f"{REGISTRY} is missing: install the Debian package of the crates that "
             f"{TEMPLATES / 'peer-derive' / 'Cargo.toml.in'} depends on")


# Tokens of canonical text or of the token library's printing, one at a time: a lifetime, a
# character or string literal, a run of identifier or number characters, or any other single
# character (a punctuation character or a delimiter). Both sides are split alike, so the lists
# are equal exactly when the tokens are, whatever their spacing.
TOKEN = re.compile(r"'[A-Za-z_][A-Za-z0-9_]*(?!')|'(?:\\.|[^'\\])'|\"(?:\\.|[^\"\\])*\"|\w+|\S")


def tokens_of(text):
    return TOKEN.findall(text)


def expansion_tool(work):
    """Builds this checkout's expansion tool under `work` and returns its path."""
    build = work / "cmake"
    env = environment()
    if not (build / "build.ninja").exists():
        run(["cmake", "-S", str(REPO), "-B", str(build), "-G", "Ninja",
             "-DCMAKE_BUILD_TYPE=Release", "-DSHADECAST_WERROR=OFF"], REPO, env)
    run(["cmake", "--build", str(build), "--target", "shadecast-expand"], REPO, env)
    return build / "shadecast-expand"


def check_identical(work):
    """Stops unless the peer and ShadeCast emit the same impl for the benchmark's types, token
    for token outside the compiler and as the compiler prints the expanded crate."""
    require_registry()
    work = work / "check"
    derived = "#[derive(ShadeCast)]\n"
    source = ("#![allow(dead_code)]\nuse shadecast::ShadeCast;\nuse std::borrow::Cow;\n"
              + expand_type(derived, 0) + COLD_USER_SOURCE.split("\n\n", 1)[1])
    roots = {derive: make_workspace(work / derive, derive, source) for derive in ["peer", "ours"]}
    file = work / "types.rs"
    write(file, source)
    # Outside the compiler: ShadeCast's core through the expansion tool, the peer's derive
    # through its dump binary; one line per type.
    ours = run([str(expansion_tool(work)), "--tokens", str(file)], work, environment())[2]
    run(["cargo", "build", "-q", "-p", "shadecast-derive", "--bin", "peer-dump"], roots["peer"],
        environment())
    peer = run([str(roots["peer"] / "target" / "debug" / "peer-dump"), str(file)], work,
               environment())[2]
    ours_lines, peer_lines = ours.splitlines(), peer.splitlines()
    if len(ours_lines) != 2 or len(peer_lines) != 2:
        fail(f"expected two impls from each derive, got:\n{ours}\n{peer}")
    for ours_line, peer_line in zip(ours_lines, peer_lines):
        if tokens_of(ours_line) != tokens_of(peer_line):
            fail(f"the peer's tokens differ from ShadeCast's:\nShadeCast: {ours_line}\n"
                 f"peer:      {peer_line}")
    # Inside the compiler.
    env = environment(nightly=True)
    printed = {derive: run(UNPRETTY, root, env)[2] for derive, root in roots.items()}
    if printed["peer"] != printed["ours"]:
        fail("the peer's expanded crate differs from ShadeCast's:\n"
             f"ShadeCast:\n{printed['ours']}\npeer:\n{printed['peer']}")
    count = sum(len(tokens_of(line)) for line in ours_lines)
    print(f"The peer and ShadeCast emit the same impls for the benchmark's two types "
          f"({count} tokens), and the compiler expands both crates alike.", file=sys.stderr)


def stack_rebuilt(cargo_json):
    """The packages of the shared stack that a build with `--message-format=json` compiled."""
    rebuilt = set()
    for line in cargo_json.splitlines():
        if not line.startswith("{"):
            continue
        message = json.loads(line)
        if message.get("reason") == "compiler-artifact" and not message.get("fresh"):
            name = message["target"]["name"].replace("_", "-")
            if name in SHARED_STACK:
                rebuilt.add(name)
    return rebuilt


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


# The project of the project scenario: a crate on the serialization library's derive and its JSON
# crate, as most real crates are, before it adds ShadeCast or the peer.
PROJECT_DEPENDENCIES = """\
serde = { version = "1", features = ["derive"] }
serde_json = "1"
"""

PROJECT_SOURCE = """\
use serde::{Deserialize, Serialize};

#[derive(Debug, Serialize, Deserialize)]
pub struct Config {
    pub name: String,
    pub tags: Vec<String>,
    pub size: u64,
    pub limits: Option<(u32, u32)>,
}

pub fn load(text: &str) -> serde_json::Result<Config> {
    serde_json::from_str(text)
}

pub fn save(config: &Config) -> serde_json::Result<String> {
    serde_json::to_string(config)
}
"""


def cold(args):
    work = args.work / "cold"
    check_identical(args.work)
    # Each scenario: whether the other derives are built first, whether a compiler cache serves,
    # whether the user crate is the project on the serialization library.
    scenarios = {"cold": (False, False, False), "marginal": (True, False, False)}
    sccache = shutil.which("sccache")
    if sccache:
        scenarios["cached"] = (False, True, False)
    else:
        print("compiler_bench: no sccache on the PATH, so no cached scenario", file=sys.stderr)
    scenarios["project"] = (False, False, True)
    if args.scenarios:
        asked = args.scenarios.split(",")
        scenarios = {name: scenario for name, scenario in scenarios.items() if name in asked}
    derives = dict(DERIVES)
    if BEFORE is not None:
        derives["before"] = f"ShadeCast before ({BEFORE})"

    def workspace(derive, scenario):
        other, _, project = scenarios[scenario]
        if not project:
            return make_workspace(work / f"{derive}-{scenario}", derive, COLD_USER_SOURCE,
                                  other_derives=other)
        source = PROJECT_SOURCE
        if derive != "none":
            source += "\n" + COLD_USER_SOURCE
        return make_workspace(work / f"{derive}-{scenario}", None if derive == "none" else derive,
                              source, dependencies=PROJECT_DEPENDENCIES)

    # The project scenario measures the project without any of the derives too: the base that
    # the others' figures are the growth over.
    roots = {(derive, scenario): workspace(derive, scenario)
             for scenario in scenarios
             for derive in (["none"] if scenarios[scenario][2] else []) + list(derives)}
    env = environment()
    cache_env = dict(env, RUSTC_WRAPPER=sccache or "", SCCACHE_DIR=str(work / "sccache"),
                     SCCACHE_SERVER_PORT=str(free_port()), SCCACHE_IDLE_TIMEOUT="0")
    jobs = [int(j) for j in args.jobs.split(",")]
    build = ["cargo", "build", "-q", "-p", "user"]

    def environment_of(scenario):
        return cache_env if scenarios[scenario][1] else env

    def prepare(root, scenario):
        shutil.rmtree(root / "target", ignore_errors=True)
        if scenarios[scenario][0]:
            run(["cargo", "build", "-q", "-p", "other-derives"], root, env)

    if sccache:
        shutil.rmtree(work / "sccache", ignore_errors=True)
        run([sccache, "--start-server"], work, cache_env)
    try:
        # A first build of each makes the lock file, warms the file cache and fills the
        # compiler cache, with each `-j` (the number of C++ units follows it); it is not counted.
        for (derive, scenario), root in roots.items():
            for j in jobs if scenarios[scenario][1] else jobs[:1]:
                prepare(root, scenario)
                run(build + ["-j", str(j)], root, environment_of(scenario))
        figures = {key + (j,): [] for key in roots for j in jobs}
        for round_ in range(args.runs):
            for j in jobs:
                for (derive, scenario), root in roots.items():
                    prepare(root, scenario)
                    wall, user, stdout, _ = run(build + ["-j", str(j), "--message-format=json"],
                                                root, environment_of(scenario))
                    if scenario == "marginal" and stack_rebuilt(stdout):
                        fail(f"the marginal build of {derive} compiled "
                             f"{', '.join(sorted(stack_rebuilt(stdout)))} again: the features "
                             f"that bench/crates/other-derives asks for differ from the peer's")
                    figures[(derive, scenario, j)].append((wall, user))
            print(f"round {round_ + 1} of {args.runs} done", file=sys.stderr)
    finally:
        if sccache:
            subprocess.run([sccache, "--stop-server"], env=cache_env, capture_output=True)

    def median(derive, scenario, j, k):
        if not scenarios[scenario][2]:
            return statistics.median(figure[k] for figure in figures[(derive, scenario, j)])
        # The growth over the project alone, round by round.
        return statistics.median(
            figure[k] - base[k]
            for figure, base in zip(figures[(derive, scenario, j)], figures[("none", scenario, j)]))

    print(f"Cold `cargo build` (dev profile) of a user crate with one derive use, from an empty "
          f"target directory; median of {args.runs}, rounds interleaved ({tool_versions()}).")
    titles = {
        "cold": "Cold: the build compiles everything the derive needs.",
        "marginal": "Marginal: the syntax, token and quoting libraries are built already, with "
                    "the peer's features, for other derives.",
        "cached": "Cached: `RUSTC_WRAPPER=sccache`, whose cache an earlier build of the same "
                  "crates filled (the cache server's own CPU time is not counted).",
        "project": "Project: a crate on the serialization derive and its JSON crate (Debian's "
                   "serde, serde_derive and serde_json) adds the derive; what the derive adds to "
                   "its cold build, round by round (the project alone: first row).",
    }
    for scenario in scenarios:
        print()
        print(titles[scenario])
        print()
        # A row: its label, then for each -j the wall and the CPU column, `cell(j, k)` each.
        def row(label, cell):
            return f"| {label} |" + "".join(f" {cell(j, k)} |" for j in jobs for k in (0, 1))
        print(row("derive", lambda j, k: f"{'wall' if k == 0 else 'user CPU'} -j{j}"))
        print(row("---", lambda j, k: "---:"))
        rows = dict(derives)
        if scenarios[scenario][2]:
            print(row("the project alone, no derive of these", lambda j, k: (
                f"{statistics.median(f[k] for f in figures[('none', scenario, j)]):.2f} s")))
            rows = {derive: f"added: {name}" for derive, name in derives.items()}
        for derive, name in rows.items():
            print(row(name, lambda j, k: f"{median(derive, scenario, j, k):.2f} s"))
        goal = {"project": "goal: at most 1.00", "marginal": "goal: at most 1.00"}.get(
            scenario, "goal: at most 0.50")
        print(row(f"**ShadeCast / peer** ({goal})", lambda j, k: (
            f"**{ratio(median('ours', scenario, j, k), median('peer', scenario, j, k))}**")))
        if BEFORE is not None:
            print(row("ShadeCast / before", lambda j, k: (
                ratio(median('ours', scenario, j, k), median('before', scenario, j, k)))))


# A check build of the user crate by the nightly compiler, and the same printing the expanded crate.
CHECK = ["cargo", "+nightly", "rustc", "-q", "-p", "user", "--lib", "--profile", "check", "--"]
UNPRETTY = CHECK + ["-Zunpretty=expanded"]

EXPAND_TIME = re.compile(r"time:\s+([0-9.]+);.*\sexpand_crate\s*$", re.MULTILINE)


def expand(args):
    work = args.work / "expand"
    check_identical(args.work)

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
        "peer": ("syntax-library peer (dev)", "peer", source(derived), False),
        "peer-opt": ("syntax-library peer (optimised)", "peer", source(derived), True),
        "replay": ("text floor: ShadeCast's impl parsed from its text "
                   "(`TokenStream::from_str`), no other work (dev)", "replay", source(derived),
                   False),
        "replay-opt": ("text floor (optimised)", "replay", source(derived), True),
        "ours": ("ShadeCast (dev)", "ours", source(derived), False),
        "ours-opt": ("ShadeCast (optimised)", "ours", source(derived), True),
    }
    if BEFORE is not None:
        variants["before"] = ("ShadeCast before (dev)", "before", source(derived), False)
        variants["before-opt"] = ("ShadeCast before (optimised)", "before", source(derived),
                                  True)
    env = environment(nightly=True)

    # ShadeCast's output for one type, as the compiler prints the expanded crate: the text that
    # the text floor parses.
    probe = make_workspace(work / "probe", "ours", source(derived, types=1))
    _, _, expanded, _ = run(UNPRETTY, probe, env)
    lines = expanded.splitlines(keepends=True)
    first_impl = next((i for i, line in enumerate(lines) if line.startswith("impl")), None)
    if first_impl is None:
        fail(f"no impl in the expanded probe crate:\n{expanded}")
    roots = {key: make_workspace(work / key, derive, text, optimised)
             for key, (_, derive, text, optimised) in variants.items()}
    for key in ("replay", "replay-opt"):
        write(roots[key] / "shadecast-derive" / "src" / "expansion.rs.txt",
              "".join(lines[first_impl:]))
    command = CHECK + ["-Ztime-passes"]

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
    print(f"| **ShadeCast / peer**, dev (goal: at most 0.45) | |"
          f" **{ratio(per_type['ours'], per_type['peer'])}** |")
    print(f"| ShadeCast / peer, optimised | |"
          f" {ratio(per_type['ours-opt'], per_type['peer-opt'])} |")
    print(f"| **ShadeCast / text floor**, optimised (goal: at most 1.25) | |"
          f" **{ratio(per_type['ours-opt'], per_type['replay-opt'])}** |")
    print(f"| ShadeCast / text floor, dev | | {ratio(per_type['ours'], per_type['replay'])} |")
    print(f"| text floor / peer, dev | | {ratio(per_type['replay'], per_type['peer'])} |")
    print(f"| ShadeCast / builtin Clone, dev | | {ratio(per_type['ours'], per_type['clone'])} |")
    if BEFORE is not None:
        for key, profile in (("", "dev"), ("-opt", "optimised")):
            print(f"| ShadeCast / before, {profile} | |"
                  f" {ratio(per_type['ours' + key], per_type['before' + key])} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("measurement", choices=["cold", "expand", "check"])
    parser.add_argument("--runs", type=int, default=5, help="rounds; the medians are taken")
    parser.add_argument("--jobs", default=f"2,{os.cpu_count()}",
                        help="the -j values of the cold build, comma separated")
    parser.add_argument("--scenarios", help="the cold build's scenarios to measure, comma "
                        "separated (default: cold, marginal, cached, project)")
    parser.add_argument("--types", type=int, default=2000, help="derived types to expand")
    parser.add_argument("--work", type=Path,
                        default=Path(tempfile.gettempdir()) / "shadecast-bench",
                        help="where the generated crates and their target directories go")
    parser.add_argument("--before", type=Path,
                        help="a second checkout of ShadeCast to measure beside this one")
    args = parser.parse_args()
    args.work = args.work.resolve()
    global BEFORE
    BEFORE = args.before.resolve() if args.before else None
    {"cold": cold, "expand": expand,
     "check": lambda args: check_identical(args.work)}[args.measurement](args)


if __name__ == "__main__":
    main()
