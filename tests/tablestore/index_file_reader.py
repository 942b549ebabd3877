#!/usr/bin/env python3
"""An index file reader written from the documented layout alone.

Reads the 4096-byte header and walks the B-tree of every index that has keys,
checking page types, level chains, child keys and counts, and the used-bytes
field of compressed leaves. Prints one line for the header, then per index its
leaf entries in key order ("entry SLOT KEYHEX RECORD") and the length of its
free list ("free SLOT N"). Any fault is printed to stderr with exit status 1.
"""

import struct
import sys

PAGE = 4096
HEADER_ENTRIES = 13
ROOM = PAGE - HEADER_ENTRIES


class Fault(Exception):
    pass


def i32(data, at):
    return struct.unpack_from("<i", data, at)[0]


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def read_slot(data, slot):
    base = 14 + 120 * slot
    return {
        "name": data[base + 1 : base + 1 + min(data[base], 30)].decode("latin-1"),
        "key_size": struct.unpack_from("<h", data, base + 31)[0],
        "unique": data[base + 35] != 0,
        "compression": data[base + 36],
        "root": i32(data, base + 86),
        "free": i32(data, base + 90),
    }


def page_at(data, offset, next_page):
    if offset < PAGE or offset % PAGE or offset >= next_page or offset + PAGE > len(data):
        raise Fault(f"offset {offset} is no page of the file")
    return data[offset : offset + PAGE]


def decode_leaf(page, count, used, index, first_entries=None):
    """Leaf entries as (key bytes, record number) by the index's compression."""
    k = index["key_size"]
    mode = index["compression"]
    unique = index["unique"]
    entries = []
    at = HEADER_ENTRIES
    previous = None
    for n in range(count):
        if mode == 0:
            key = page[at : at + k]
            size = k + 4
        elif mode == 1:
            lead = u16(page, at)
            if lead > k or (previous is None and lead != 0):
                raise Fault(f"bad lead {lead}")
            key = (previous[:lead] if lead else b"") + page[at + 2 : at + 2 + k - lead]
            size = k - lead + 6
        elif mode == 2:
            trail = u16(page, at)
            if unique:
                key = page[at + 2 : at + 2 + k - trail] + bytes(trail)
            else:
                body = k - trail - 4
                key = page[at + 2 : at + 2 + body] + bytes(trail) + page[at + 2 + body : at + 6 + body]
            size = k - trail + 6
        elif mode == 3:
            lead = page[at] if previous is not None else 0
            trail = page[at + 1]
            stored = k - lead - trail
            if unique or k - lead < 5:
                middle = page[at + 2 : at + 2 + stored]
                key = (previous[:lead] if lead else b"") + middle + bytes(trail)
            else:
                body = stored - 4
                middle = page[at + 2 : at + 2 + body]
                suffix = page[at + 2 + body : at + 6 + body]
                key = (previous[:lead] if lead else b"") + middle + bytes(trail) + suffix
            size = stored + 6
        else:
            raise Fault(f"unknown compression {mode}")
        if len(key) != k:
            raise Fault(f"entry {n + 1} decodes to {len(key)} bytes")
        record = i32(page, at + size - 4)
        entries.append((key, record))
        previous = key
        at += size
    if at - HEADER_ENTRIES > ROOM:
        raise Fault("entries overrun the page")
    if mode != 0 and used != at - HEADER_ENTRIES:
        raise Fault(f"used bytes {used}, entries take {at - HEADER_ENTRIES}")
    return entries


def walk(data, next_page, index):
    """Leaf entries of one index in key order, checking the whole tree."""
    k = index["key_size"]
    levels = []  # per depth, the pages in visiting order
    leaves = []
    leaf_depths = set()

    def visit(offset, depth, is_root):
        if depth > 40:
            raise Fault("tree too deep")
        page = page_at(data, offset, next_page)
        kind, count, prev, nxt, used = page[0], u16(page, 1), i32(page, 3), i32(page, 7), u16(page, 11)
        if kind > 3 or (kind in (0, 3)) != is_root:
            raise Fault(f"page {offset} has type {kind}")
        if count == 0:
            raise Fault(f"page {offset} is empty")
        while len(levels) <= depth:
            levels.append([])
        levels[depth].append((offset, prev, nxt))
        if kind >= 2:
            entries = decode_leaf(page, count, used, index)
            leaf_depths.add(depth)
            leaves.extend(entries)
            return entries[0][0], count
        if count * (k + 8) > ROOM:
            raise Fault(f"page {offset} holds too many entries")
        total = 0
        first = None
        for n in range(count):
            at = HEADER_ENTRIES + n * (k + 8)
            key = page[at : at + k]
            child, keys = i32(page, at + k), i32(page, at + k + 4)
            child_first, child_count = visit(child, depth + 1, False)
            if child_first != key:
                raise Fault(f"page {offset} entry {n + 1} lacks its child's first key")
            if child_count != keys:
                raise Fault(f"page {offset} entry {n + 1} counts {keys}, child holds {child_count}")
            total += keys
            first = key if first is None else first
        return first, total

    visit(index["root"], 0, True)
    if len(leaf_depths) != 1:
        raise Fault("leaves on different levels")
    for level in levels:
        for n, (offset, prev, nxt) in enumerate(level):
            want_prev = level[n - 1][0] if n else 0
            want_next = level[n + 1][0] if n + 1 < len(level) else 0
            if prev != want_prev or nxt != want_next:
                raise Fault(f"page {offset} is not chained to its level")
    return leaves


def free_pages(data, next_page, index):
    seen = set()
    offset = index["free"]
    while offset:
        if offset in seen:
            raise Fault("free list loops")
        seen.add(offset)
        page = page_at(data, offset, next_page)
        if u16(page, 1) != 0:
            raise Fault(f"free page {offset} holds entries")
        offset = i32(page, 7)
    return len(seen)


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < PAGE:
        raise Fault("file shorter than its header")
    version, next_page, secondary = data[8], i32(data, 9), data[13]
    active, no_primary = i32(data, 3974), data[3978]
    if next_page > len(data):
        raise Fault("next-page offset beyond the file")
    print(f"header version={version} next={next_page} secondary={secondary} "
          f"active={active} noprimary={no_primary}")
    for slot in list(range(secondary + 1)) + [31]:
        index = read_slot(data, slot)
        if index["root"]:
            for key, record in walk(data, next_page, index):
                print(f"entry {slot} {key.hex()} {record}")
        print(f"free {slot} {free_pages(data, next_page, index)}")


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except Fault as fault:
        print(f"fault: {fault}", file=sys.stderr)
        sys.exit(1)
