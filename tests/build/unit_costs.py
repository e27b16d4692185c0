#!/usr/bin/env python3
"""Measures what the core's translation units cost to compile, to balance the unit sets.

    tests/build/unit_costs.py [--jobs N] [--cxx g++] [--work DIR] [--all]

Counts the instructions the compiler (every process it starts) spends on each unit of every set
under shadecast-derive/core/units, at the build script's flags, with valgrind's callgrind: a
figure that the load of a shared machine does not move. With --all it measures every group of
whole layers as well (63 for six layers, about 15 minutes on 10 cores) and prints the groupings
into two and three units whose largest unit costs least, each with its total, so that the sets
can be chosen again when the layers' sizes change; a unit may also take single sources of a
layer, to even out what whole layers cannot. Not a test: run it by hand.
"""

import argparse
import itertools
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

CRATE = Path(__file__).resolve().parent.parent.parent / "shadecast-derive"
CORE = CRATE / "core"


def opt_level():
    match = re.search(r'^const OPT_LEVEL: &str = "([^"]+)";', (CRATE / "build.rs").read_text(),
                      re.MULTILINE)
    if not match:
        sys.exit("no OPT_LEVEL in shadecast-derive/build.rs")
    return match.group(1)


def instructions(cxx, unit_text, work):
    """Instructions, in billions, of compiling a unit whose text is `unit_text`."""
    folder = Path(tempfile.mkdtemp(dir=work))
    unit = folder / "unit.cpp"
    unit.write_text(unit_text)
    subprocess.run(["valgrind", "--tool=callgrind", "--trace-children=yes",
                    f"--callgrind-out-file={folder}/%p.callgrind", cxx, "-std=c++20", "-fPIC",
                    opt_level(), f"-I{CORE}", "-c", str(unit), "-o", str(folder / "unit.o")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    total = 0
    for output in folder.glob("*.callgrind"):
        match = re.search(r"^summary: (\d+)", output.read_text(errors="replace"), re.MULTILINE)
        total += int(match.group(1)) if match else 0
    shutil.rmtree(folder)
    return total / 1e9


def include_text(group):
    return "".join(f'#include "{layer}/all.cpp"\n' for layer in group)


def partitions(items, count):
    """Every way to split `items` into `count` non-empty groups."""
    if count == 1:
        yield [tuple(items)]
        return
    if len(items) < count:
        return
    first, rest = items[0], items[1:]
    for partition in partitions(rest, count - 1):
        yield [(first,)] + partition
    for partition in partitions(rest, count):
        for i in range(len(partition)):
            yield partition[:i] + [(first,) + partition[i]] + partition[i + 1:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jobs", type=int, default=8, help="compilers measured at once")
    parser.add_argument("--cxx", default="g++")
    parser.add_argument("--work", type=Path, default=Path(tempfile.gettempdir()))
    parser.add_argument("--all", action="store_true", help="measure every group of layers too")
    args = parser.parse_args()
    layers = sorted(path.parent.name for path in CORE.glob("*/all.cpp"))
    sets = sorted(CORE.glob("units/*/"), key=lambda folder: int(folder.name))
    # The units as they are; with --all, every group of whole layers besides.
    texts = {unit.relative_to(CORE / "units").as_posix(): unit.read_text()
             for folder in sets for unit in sorted(folder.glob("*.cpp"))}
    if args.all:
        for size in range(1, len(layers) + 1):
            for group in itertools.combinations(layers, size):
                texts["+".join(group)] = include_text(group)
    with ThreadPoolExecutor(args.jobs) as pool:
        costs = dict(zip(texts, pool.map(
            lambda text: instructions(args.cxx, text, args.work), texts.values())))

    print(f"Instructions of {args.cxx} at {opt_level()}, in billions, per unit:")
    for folder in sets:
        units = [name for name in texts if name.startswith(f"{folder.name}/")]
        figures = ", ".join(f"{name} {costs[name]:.2f}" for name in units)
        print(f"  set {folder.name}: largest {max(costs[u] for u in units):.2f}, "
              f"total {sum(costs[u] for u in units):.2f}: {figures}")
    if args.all:
        for count in (2, 3):
            ranked = sorted(partitions(layers, count),
                            key=lambda p: (max(costs["+".join(g)] for g in p),
                                           sum(costs["+".join(g)] for g in p)))
            print(f"The best groupings of whole layers into {count} units:")
            for partition in ranked[:5]:
                figures = " | ".join(f"{'+'.join(g)} {costs['+'.join(g)]:.2f}" for g in partition)
                print(f"  largest {max(costs['+'.join(g)] for g in partition):.2f}, "
                      f"total {sum(costs['+'.join(g)] for g in partition):.2f}: {figures}")


if __name__ == "__main__":
    main()
