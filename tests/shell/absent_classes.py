#!/usr/bin/env python3
"""Lists the classes declared in the program's folders whose code the linked program lacks.

Every class defined in a header of a program folder (every top-level folder but tests,
bench, cmake and scripts) is looked for in the program. A class with code of its own (a
source file of those folders defines a member of it) is there when the program's
demangled symbols (nm -C) name one of its members, its vtable or its type information. A
class without code of its own (an interface, a record, a header-only template) is there
when a source file compiled into the program (its debug information names the file) names
the class, or a header compiled into it names it outside the class's own body. The
classes that are not there must be the ones in the expected list, each with the reason it
is absent ("Class: reason", one a line, "#" starts a comment). Fails for a class that is
absent and not listed, for one listed that is there, for a listed class that no header
declares any more, and for a listed class without a reason. Exits with 77 (skipped) for a
program built without debug information.

    absent_classes.py --source DIR --binary PROGRAM --expected LIST
"""

import argparse
import pathlib
import re
import struct
import subprocess
import sys
import zlib

NOT_PROGRAM = {"tests", "bench", "cmake", "scripts", "build"}

# A class definition: "class Name {", "class Name final : public Base, ... {".
CLASS = re.compile(r"(?<![\w])(enum\s+)?class\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\s*(?:final\s*)?"
                   r"(?::(?:[^;{}()]|\([^()]*\))*)?\{")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
# A name followed by "::" or "<" in a demangled symbol, or the last part of the name after
# "vtable for", "typeinfo for", "typeinfo name for", "VTT for".
MEMBER = re.compile(r"(\w+)(?=::|<)")
TYPE_SYMBOL = re.compile(r"^(?:vtable|typeinfo|typeinfo name|VTT) for (?:[\w:]*::)?(\w+)")


def declared_classes(source: pathlib.Path) -> dict:
    """Class name -> the first header declaring it (relative)."""
    classes = {}
    for folder in program_folders(source):
        for header in sorted(folder.rglob("*.h")):
            text = COMMENT.sub("", header.read_text(encoding="utf-8", errors="replace"))
            for match in CLASS.finditer(text):
                if match.group(1):  # an enum class
                    continue
                classes.setdefault(match.group(2), str(header.relative_to(source)))
    return classes


def program_folders(source: pathlib.Path):
    for folder in sorted(p for p in source.iterdir() if p.is_dir()):
        if not (folder.name.startswith(".") or folder.name in NOT_PROGRAM
                or folder.name.startswith("build")):
            yield folder


# The head of a member function's definition: "Type Class::Member(" at a line's start (a
# definition is not indented; a call on a line of its own is).
DEFINITION = re.compile(r"^(?:[\w<>*&:][\w:<>,*& \t]*\s)?(\w+)::~?\w+\s*\(", re.M)


def classes_with_code(source: pathlib.Path) -> set:
    """Names of the classes that a source file of the program's folders defines a member of."""
    names = set()
    for folder in program_folders(source):
        for cpp in folder.rglob("*.cpp"):
            text = COMMENT.sub("", cpp.read_text(encoding="utf-8", errors="replace"))
            for match in DEFINITION.finditer(text):
                # A definition has its body before any ";" (a declaration or a call has not).
                body, end = text.find("{", match.end()), text.find(";", match.end())
                if body != -1 and (end == -1 or body < end):
                    names.add(match.group(1))
    return names


def debug_sections(binary: pathlib.Path) -> bytes:
    """The ELF file's .debug_line_str and .debug_str sections, joined (decompressed)."""
    data = binary.read_bytes()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise SystemExit(f"{binary} is not a 64-bit little-endian ELF file")
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize)
               for i in range(shnum)]
    names_at = headers[shstrndx][4]
    contents = b""
    for name, _type, flags, _addr, offset, size, *_ in headers:
        end = data.index(b"\0", names_at + name)
        if data[names_at + name:end] not in (b".debug_line_str", b".debug_str"):
            continue
        section = data[offset:offset + size]
        if flags & 0x800:  # compressed: an Elf64_Chdr, then zlib data
            section = zlib.decompress(section[24:])
        contents += section
    return contents


def compiled_in(path: pathlib.Path, source: pathlib.Path, debug: bytes) -> bool:
    """Whether the debug information names the file: by its path, or in a line table by its
    file name."""
    # The linker shares the tails of equal strings: a file name may end a longer one.
    relative = str(path.relative_to(source)).encode()
    return b"/" + relative + b"\0" in debug or path.name.encode() + b"\0" in debug


def used_in_headers(name: str, source: pathlib.Path, debug: bytes) -> bool:
    """Whether a header compiled into the program names the class outside its own body."""
    word = re.compile(r"\b" + name + r"\b")
    for folder in program_folders(source):
        for header in folder.rglob("*.h"):
            text = COMMENT.sub("", header.read_text(encoding="utf-8", errors="replace"))
            if not word.search(text) or not compiled_in(header, source, debug):
                continue
            for match in CLASS.finditer(text):
                if match.group(2) != name:
                    continue
                depth, at = 1, match.end()
                while depth and at < len(text):
                    depth += {"{": 1, "}": -1}.get(text[at], 0)
                    at += 1
                text = text[:match.start()] + text[at:]
                break
            if word.search(text):
                return True
    return False


def linked_sources(source: pathlib.Path, debug: bytes) -> list:
    """The texts of the program folders' source files that the debug information names:
    those compiled into the program."""
    linked = []
    for folder in program_folders(source):
        for cpp in folder.rglob("*.cpp"):
            relative = str(cpp.relative_to(source)).encode()
            if b"/" + relative + b"\0" in debug:
                linked.append(COMMENT.sub("", cpp.read_text(encoding="utf-8", errors="replace")))
    return linked


def present_names(binary: pathlib.Path) -> set:
    output = subprocess.run(["nm", "-C", "--defined-only", str(binary)], check=True,
                            capture_output=True, text=True).stdout
    names = set()
    for line in output.splitlines():
        parts = line.split(" ", 2)
        if len(parts) < 3:
            continue
        symbol = parts[2]
        names.update(MEMBER.findall(symbol))
        typed = TYPE_SYMBOL.match(symbol)
        if typed:
            names.add(typed.group(1))
    return names


def expected_absent(listing: pathlib.Path) -> tuple:
    expected, problems = {}, []
    for number, line in enumerate(listing.read_text(encoding="utf-8").splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        name, _, reason = line.partition(":")
        name, reason = name.strip(), reason.strip()
        if not reason:
            problems.append(f"{listing.name}:{number}: {name} has no reason")
        if name in expected:
            problems.append(f"{listing.name}:{number}: {name} is listed twice")
        expected[name] = reason
    return expected, problems


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--binary", required=True, type=pathlib.Path)
    parser.add_argument("--expected", required=True, type=pathlib.Path)
    args = parser.parse_args()

    classes = declared_classes(args.source)
    present = present_names(args.binary)
    with_code = classes_with_code(args.source)
    expected, problems = expected_absent(args.expected)
    linked = None
    debug = b""
    absent = {}
    for name, header in classes.items():
        if name in present:
            continue
        if name not in with_code:
            if linked is None:
                debug = debug_sections(args.binary)
                linked = linked_sources(args.source, debug)
                if not linked:
                    print(f"{args.binary} names no source file in its debug information: "
                          "nothing checked")
                    return 77
            word = re.compile(r"\b" + name + r"\b")
            if any(word.search(text) for text in linked):
                continue
            if used_in_headers(name, args.source, debug):
                continue
        absent[name] = header

    print(f"{len(classes)} classes declared, {len(absent)} not in {args.binary.name}:")
    for name in sorted(absent, key=lambda n: (absent[n], n)):
        print(f"  {name} ({absent[name]}): {expected.get(name, 'NOT LISTED')}")

    for name in sorted(absent):
        if name not in expected:
            problems.append(f"{name} ({absent[name]}) is not in the program and not listed")
    for name in sorted(expected):
        if name not in classes:
            problems.append(f"{name} is listed but no header declares it")
        elif name not in absent:
            problems.append(f"{name} is listed as absent but the program has it")
    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
