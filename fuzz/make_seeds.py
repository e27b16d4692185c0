#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into a folder (fuzz/run.sh passes one under its
build directory), so that no copy of other projects' sources is kept in this repository.

- source (the lexer's and the parser's seeds): every string literal of the unit tests (tests/unit/**/*.cpp), which hold the
  golden tables' Rust sources, and the real-world items below;
- items (the derive's seeds): those of them that hold a struct, enum or union, and the real-world items: structs,
  enums and unions cut out of the Rust sources Debian installs (/usr/share/cargo/registry),
  a few from each crate.

The wire target's seeds are made from the items when fuzz/run.sh runs (make_wire_seeds).
Run from anywhere: python3 fuzz/make_seeds.py OUT_DIR [--items-per-crate N]
"""
import hashlib
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REGISTRY = "/usr/share/cargo/registry"
MAX_SEED = 8192

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'", "?": "?"}


def cpp_string_literals(text):
    """The string literals of C++ source, adjacent literals joined, escapes decoded."""
    out = []
    i = 0
    current = None
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        if c == "'" :
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if text.startswith('R"', i):
            open_paren = text.find("(", i)
            delim = text[i + 2:open_paren]
            close = text.find(")" + delim + '"', open_paren)
            if close < 0:
                break
            piece = text[open_paren + 1:close]
            current = piece if current is None else current + piece
            i = close + len(delim) + 2
            continue
        if c == '"':
            j = i + 1
            piece = []
            while j < n and text[j] != '"':
                if text[j] == "\\" and j + 1 < n:
                    e = text[j + 1]
                    if e == "x":
                        m = re.match(r"[0-9a-fA-F]+", text[j + 2:])
                        piece.append(chr(int(m.group(0), 16)) if m else "x")
                        j += 2 + (len(m.group(0)) if m else 0)
                        continue
                    if e == "u":
                        piece.append(chr(int(text[j + 2:j + 6], 16)))
                        j += 6
                        continue
                    piece.append(ESCAPES.get(e, e))
                    j += 2
                else:
                    piece.append(text[j])
                    j += 1
            piece = "".join(piece)
            current = piece if current is None else current + piece
            i = j + 1
            continue
        if not c.isspace() and current is not None:
            out.append(current)
            current = None
        i += 1
    if current is not None:
        out.append(current)
    return out


ITEM_START = re.compile(
    r"^[ \t]*((?:#\[[^\n]*\][ \t]*\n[ \t]*)*(?:pub(?:\([^)]*\))?[ \t]+)?(?:struct|enum|union)[ \t]+[A-Za-z_][A-Za-z0-9_]*)",
    re.M,
)


def item_end(text, start):
    """Where the struct, enum or union starting at `start` ends: after its body's closing brace
    or its `;`, groups matched and strings, chars and comments skipped. None if unclear."""
    depth = 0
    i = start
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            if i < 0:
                return None
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            if j < 0:
                return None
            i = j + 2
            continue
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth < 0:
                return None
            if depth == 0 and c == "}":
                return i + 1
        elif c == ";" and depth == 0:
            return i + 1
        i += 1
    return None


def registry_items(per_crate):
    if not os.path.isdir(REGISTRY):
        return []
    items = []
    for crate in sorted(os.listdir(REGISTRY)):
        found = []
        for folder, _, files in sorted(os.walk(os.path.join(REGISTRY, crate))):
            for name in sorted(files):
                if not name.endswith(".rs"):
                    continue
                try:
                    text = open(os.path.join(folder, name), encoding="utf-8").read()
                except (OSError, UnicodeDecodeError):
                    continue
                for m in ITEM_START.finditer(text):
                    end = item_end(text, m.start(1))
                    if end and end - m.start(1) <= MAX_SEED:
                        found.append(text[m.start(1):end])
        # A spread over the crate: the longest few hold the most shapes.
        found.sort(key=len, reverse=True)
        items.extend(found[:per_crate])
    return items


def write(folder, seeds):
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    names = set()
    for seed in seeds:
        data = seed.encode("utf-8", "surrogatepass")
        if not data or len(data) > MAX_SEED:
            continue
        name = hashlib.sha1(data).hexdigest()[:16]
        if name in names:
            continue
        names.add(name)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return len(names)


def main():
    args = sys.argv[1:]
    if not args or args[0].startswith("-"):
        sys.exit("usage: make_seeds.py OUT_DIR [--items-per-crate N]")
    corpus = args[0]
    per_crate = 3
    if len(args) == 3 and args[1] == "--items-per-crate":
        per_crate = int(args[2])
    literals = []
    for folder, _, files in sorted(os.walk(os.path.join(ROOT, "tests", "unit"))):
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                text = open(os.path.join(folder, name), encoding="utf-8").read()
                literals.extend(s for s in cpp_string_literals(text) if len(s) > 1)
    items = registry_items(per_crate)
    is_item = re.compile(r"\b(struct|enum|union)\b")
    counts = {
        "source": write(os.path.join(corpus, "source"), literals + items),
        "items": write(os.path.join(corpus, "items"), [s for s in literals if is_item.search(s)] + items),
    }
    for target, count in counts.items():
        print(f"{os.path.join(corpus, target)}: {count} seeds")


if __name__ == "__main__":
    main()
