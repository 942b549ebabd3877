#!/usr/bin/env python3
"""Prints what a table's data file (.DAT) and BLOB file (.BLB) hold, one
"key=value" a line, read from the published file layouts alone.

Usage: table_file_dump.py TABLE.DAT

Texts are printed with bytes outside printable ASCII as \\xNN; byte fields as
hex. The BLOB file is read when one with the table's name and the extension
.BLB (any case) lies beside the data file.
"""

import os
import struct
import sys

HEADER_SIZE = 127
DESCRIPTOR_SIZE = 768
BLOB_HEADER_SIZE = 512
BLOCK_HEADER_SIZE = 18

# The scrambler's fixed seed pairs (low, high).
TEXT_SEEDS = (0x5A, 0xC3)
DATA_SEEDS = (0x3D, 0xA8)


def scramble(data, seeds):
    """Each byte XOR lo XOR hi, lo counting up and hi down; runs whose length
    is a multiple of 65536 stay as they are. The operation is its own inverse."""
    if len(data) % 65536 == 0:
        return bytes(data)
    lo, hi = seeds
    out = bytearray(data)
    for i in range(len(out)):
        out[i] ^= lo ^ hi
        lo = (lo + 1) & 0xFF
        hi = (hi - 1) & 0xFF
    return bytes(out)


def show(data):
    out = []
    for b in data:
        if 0x20 <= b < 0x7F and b != 0x5C:
            out.append(chr(b))
        else:
            out.append("\\x%02X" % b)
    return "".join(out)


def i8(b, o):
    return b[o]


def i16(b, o):
    return struct.unpack_from("<h", b, o)[0]


def u16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def i32(b, o):
    return struct.unpack_from("<i", b, o)[0]


def u32(b, o):
    return struct.unpack_from("<I", b, o)[0]


def i64(b, o):
    return struct.unpack_from("<q", b, o)[0]


def f64(b, o):
    return struct.unpack_from("<d", b, o)[0]


def short_text(b, o):
    """A length byte and the characters after it."""
    return b[o + 1:o + 1 + b[o]]


def physical_size(field_type, size):
    """Width of a value in a record, by type code and declared size."""
    if field_type == 1:
        return size + 1
    if field_type in (2, 6, 10, 13):
        return 4
    if field_type in (3, 7, 8, 11):
        return 8
    if field_type in (4, 5, 12):
        return 2
    if field_type == 14:
        return 10
    return size


def out(key, value):
    print("%s=%s" % (key, value))


def read_header(data):
    h = data[:HEADER_SIZE]
    encrypted = h[86] == 1
    description = short_text(h, 35)
    password = short_text(h, 87)
    header = {
        "change_counter": i32(h, 0),
        "block_size_raw": u32(h, 4),
        "version": i8(h, 8),
        "free_head": i32(h, 9),
        "next_record": i32(h, 13),
        "last_record_id": i32(h, 17),
        "record_size": u16(h, 21),
        "field_count": u16(h, 23),
        "blob_fields": i16(h, 25),
        "write_time": repr(f64(h, 27)),
        "description_length": h[35],
        "description_stored": show(description),
        "description": show(scramble(description, TEXT_SEEDS) if encrypted else description),
        "encrypted": h[86],
        "password_length": h[87],
        "password": show(scramble(password, TEXT_SEEDS) if encrypted else password),
        "language": i16(h, 103),
        "sort": i16(h, 105),
        "user_major": u16(h, 107),
        "user_minor": u16(h, 109),
        "changed_flag": h[111],
        "last_blob_id": i32(h, 112),
        "engine_version": i64(h, 116),
        "reserved": h[124:127].hex(),
    }
    return header


def read_fields(data, header):
    count = header["field_count"]
    block = data[HEADER_SIZE:HEADER_SIZE + count * DESCRIPTOR_SIZE]
    if header["encrypted"] == 1:
        length = len(block) if header["engine_version"] != 0 else len(block) % 65536
        block = scramble(block[:length], DATA_SEEDS) + block[length:]
    fields = []
    for i in range(count):
        d = block[i * DESCRIPTOR_SIZE:(i + 1) * DESCRIPTOR_SIZE]
        fields.append({
            "number": u16(d, 0),
            "name": short_text(d, 2),
            "description": short_text(d, 33),
            "type": d[84],
            "subtype": d[85],
            "size": d[86],
            "scale": d[87],
            "physical_size": d[88],
            "physical_scale": d[89],
            "offset": u16(d, 90),
            "required": d[92],
            "case": d[93],
            "min": short_text(d, 94),
            "max": short_text(d, 145),
            "default": short_text(d, 196),
            "not_stored": d[247],
            "reserved_zero": int(not any(d[248:768])),
        })
    return fields


def is_autoinc(field):
    return field["type"] == 6 and field["subtype"] == 29


def layout_ok(fields, header):
    """Offsets and record size as the layout rules give them."""
    offset = 9
    for position, field in enumerate(fields, start=1):
        if field["number"] != position:
            return False
        if field["physical_size"] != physical_size(field["type"], field["size"]):
            return False
        if field["not_stored"]:
            continue
        if is_autoinc(field):
            if field["offset"] != 5:
                return False
            continue
        if field["offset"] != offset:
            return False
        offset += field["physical_size"] + 1
    return offset == header["record_size"]


def decode(field, record):
    if is_autoinc(field):
        return str(i32(record, 5))
    at = field["offset"]
    if record[at] == 0:
        return "NULL"
    value = record[at + 1:at + 1 + field["physical_size"]]
    t = field["type"]
    if t == 1:
        return show(value.split(b"\0", 1)[0])
    if t in (2, 6, 10):
        return str(i32(value, 0))
    if t == 3:
        return "%d:%d" % (i32(value, 0), i32(value, 4))
    if t in (4, 5):
        return str(i16(value, 0))
    if t == 12:
        return str(u16(value, 0))
    if t in (7, 11):
        return repr(f64(value, 0))
    if t == 8:
        return str(i64(value, 0))
    return value.hex()


def read_records(data, header, fields):
    start = HEADER_SIZE + header["field_count"] * DESCRIPTOR_SIZE
    size = header["record_size"]
    records = {}
    n = 1
    while size > 0 and start + n * size <= len(data):
        record = data[start + (n - 1) * size:start + n * size]
        if header["encrypted"] == 1:
            record = scramble(record, DATA_SEEDS)
        records[n] = record
        n += 1
    return records


def walk(head, link_of, limit):
    """The list from head through the links, '!' ending a broken one."""
    seen = []
    at = head
    while at != 0:
        if at in seen or len(seen) > limit:
            seen.append("!")
            break
        link = link_of(at)
        if link is None:
            seen.append("%d!" % at)
            break
        seen.append(at)
        at = link
    return ",".join(str(x) for x in seen)


def find_blob_file(dat_path):
    folder = os.path.dirname(dat_path) or "."
    base = os.path.splitext(os.path.basename(dat_path))[0]
    for name in os.listdir(folder):
        stem, ext = os.path.splitext(name)
        if stem == base and ext.lower() == ".blb":
            return os.path.join(folder, name)
    return None


def read_blocks(blob, block_size, encrypted, next_block):
    blocks = {}
    offset = BLOB_HEADER_SIZE
    while offset + block_size <= min(len(blob), next_block):
        raw = blob[offset:offset + block_size]
        head, payload = raw[:BLOCK_HEADER_SIZE], raw[BLOCK_HEADER_SIZE:]
        if encrypted:
            head, payload = scramble(head, DATA_SEEDS), scramble(payload, DATA_SEEDS)
        blocks[offset] = {
            "previous": i32(head, 0),
            "next": i32(head, 4),
            "used": u16(head, 8),
            "id": i32(head, 10),
            "total": i32(head, 14),
            "payload": payload,
        }
        offset += block_size
    return blocks


def chain_value(blocks, first, blob_id):
    if first not in blocks:
        return "ERROR:first block"
    block = blocks[first]
    if block["id"] != blob_id:
        return "ERROR:blob id"
    total = block["total"]
    value = b""
    seen = set()
    at = first
    while at != 0 and len(value) < total:
        if at in seen or at not in blocks:
            return "ERROR:chain"
        seen.add(at)
        block = blocks[at]
        if block["id"] != blob_id:
            return "ERROR:blob id"
        value += block["payload"][:min(block["used"], total - len(value))]
        at = block["next"]
    if len(value) != total:
        return "ERROR:short"
    return value.hex()


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    out("dat.size", len(data))
    header = read_header(data)
    for key, value in header.items():
        out("dat." + key, value)
    fields = read_fields(data, header)
    expected = (HEADER_SIZE + DESCRIPTOR_SIZE * header["field_count"] +
                (header["next_record"] - 1) * header["record_size"])
    out("dat.well_formed", int(len(data) == expected))
    out("dat.layout_ok", int(layout_ok(fields, header)))
    for number, field in enumerate(fields, start=1):
        for key, value in field.items():
            if isinstance(value, bytes):
                value = show(value)
            out("field.%d.%s" % (number, key), value)

    records = read_records(data, header, fields)
    for n, record in records.items():
        out("record.%d.deleted" % n, record[0])
        out("record.%d.link" % n, i32(record, 1))
        out("record.%d.id" % n, i32(record, 5))
        if record[0] == 0:
            for field in fields:
                out("record.%d.%s" % (n, show(field["name"])), decode(field, record))

    def record_link(n):
        if n not in records or records[n][0] != 1:
            return None
        return i32(records[n], 1)

    out("dat.free_list", walk(header["free_head"], record_link, len(records)))

    blob_path = find_blob_file(path)
    if blob_path is None:
        return
    with open(blob_path, "rb") as f:
        blob = f.read()
    block_size = header["block_size_raw"] & 0xFFFF or 512
    encrypted = header["encrypted"] == 1
    bh = blob[:BLOB_HEADER_SIZE]
    if encrypted:
        bh = scramble(bh, DATA_SEEDS)
    next_block = i32(bh, 13)
    out("blb.size", len(blob))
    out("blb.change_counter", i32(bh, 0))
    out("blb.version", bh[8])
    out("blb.free_head", i32(bh, 9))
    out("blb.next_block", next_block)
    out("blb.changed_flag", bh[17])
    out("blb.reserved_zero", int(not any(bh[4:8]) and not any(bh[18:512])))
    blocks = read_blocks(blob, block_size, encrypted, next_block)
    for offset, block in blocks.items():
        out("block.%d" % offset, "%d,%d,%d,%d,%d" % (block["previous"], block["next"],
                                                     block["used"], block["id"],
                                                     block["total"]))

    def block_link(offset):
        return blocks[offset]["next"] if offset in blocks else None

    out("blb.free_list", walk(i32(bh, 9), block_link, len(blocks)))
    for n, record in records.items():
        if record[0] != 0:
            continue
        for field in fields:
            if field["type"] != 3 or record[field["offset"]] == 0:
                continue
            first = i32(record, field["offset"] + 1)
            blob_id = i32(record, field["offset"] + 5)
            if first != 0:
                out("blob.%d.%s" % (n, show(field["name"])), chain_value(blocks, first, blob_id))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
