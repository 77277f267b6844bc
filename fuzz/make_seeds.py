#!/usr/bin/env python3
"""Writes the seed corpus of the record readers under corpus/<target>/.

Seeds are assembled here byte by byte (independently of the client's writer):
valid records of several shapes plus the malformed forms the readers must
refuse. Run from this folder: python3 make_seeds.py
"""
import os
import struct


def i32(v):
    return struct.pack("<i", v)


def u32(v):
    return struct.pack("<I", v)


def s(text):
    b = text.encode("utf-8") if isinstance(text, str) else text
    return i32(len(b)) + b


def strings(items):
    return i32(len(items)) + b"".join(s(x) for x in items)


def download(priority=0, crc=0, hash_code=""):
    return b"ABFDI" + i32(priority) + u32(crc) + s(hash_code)


def load(paths=(), deps=()):
    return b"ABFLI" + strings(list(paths)) + strings(list(deps))


def info(name, variant="", user=b"", location=0, dl=None, ld=None):
    return (b"ABFI" + s(name) + s(variant) + i32(len(user)) + user + i32(location)
            + (dl if dl is not None else download()) + (ld if ld is not None else load()))


def file_list(entries, count=None):
    return b"ABFIS" + i32(len(entries) if count is None else count) + b"".join(entries)


def config(host, port, channel, name):
    return b"ACI" + s(host) + i32(port) + i32(channel) + s(name)


BIG = 0x7FFFFFFF
base = info("scripts/base.ab", location=1, dl=download(10, 0xDEADBEEF, "0" * 32),
            ld=load(["assets/assetspackages/lua/main.lua.bytes"]))
ui = info("ui/主城.ab", "hd", b"\x01\x02", 0, download(-1, 7, "f" * 32),
          load(["assets/assetspackages/ui/主城/主城.prefab", "assets/assetspackages/ui/主城/bg.png"],
               ["scripts/base.ab"]))
builtin = info("builtin/fonts.ab", location=2, ld=load(["assets/fonts/a.ttf"]))

seeds = {
    "ab_download_info": {
        "valid": download(5, 123456, "abc"),
        "empty_hash": download(),
        "negative_hash_length": b"ABFDI" + i32(1) + u32(2) + i32(-9),
        "hash_length_past_end": b"ABFDI" + i32(1) + u32(2) + i32(BIG) + b"x",
        "wrong_flag": b"ABFLI" + i32(1) + u32(2) + s("h"),
        "short": download(5, 123456, "abc")[:-1],
    },
    "ab_load_info": {
        "valid": load(["a", "b/c"], ["d.ab"]),
        "empty": load(),
        "huge_path_count": b"ABFLI" + i32(BIG) + i32(0),
        "negative_dep_count": b"ABFLI" + i32(0) + i32(-1),
        "count_beyond_data": b"ABFLI" + i32(3) + s("a") + i32(0),
        "invalid_utf8": b"ABFLI" + i32(1) + s(b"\xff\xfe\xc0\xaf") + i32(0),
    },
    "ab_file_info": {
        "valid": ui,
        "builtin": builtin,
        "user_data_huge": b"ABFI" + s("a") + s("") + i32(BIG) + b"\x00" * 8,
        "user_data_negative": b"ABFI" + s("a") + s("") + i32(-1) + b"\x00" * 8,
        "nested_flag_swapped": ui.replace(b"ABFDI", b"ABFLI", 1),
        "unknown_location": info("x.ab", location=99),
        "truncated": ui[:-3],
    },
    "ab_file_infos": {
        "empty": file_list([]),
        "three": file_list([base, ui, builtin]),
        "nine_bytes_huge_count": file_list([], count=BIG),
        "negative_count": file_list([], count=-1),
        "count_above_entries": file_list([base], count=2),
        "trailing_bytes": file_list([base]) + b"TRAILER",
        "duplicate_bundle": file_list([base, base]),
        "unsafe_names": file_list([info("../evil.ab"), info("/abs.ab"), info("ok.ab", ld=load([], ["a\\b.ab"]))]),
        "single_record_not_list": base,
    },
    "apk_config_info": {
        "valid": config("127.0.0.1", 8200, 7, "quillmerepcgame"),
        "chinese_name": config("game.example", 443, 6, "测试渠道"),
        "port_out_of_range": config("h", 70000, 6, "n"),
        "negative_host_length": b"ACI" + i32(-4) + i32(1) + i32(2) + s("n"),
        "host_past_end": b"ACI" + i32(BIG) + b"abc",
        "truncated": config("h", 1, 2, "name")[:-1],
        "wrong_flag": b"ACX" + s("h") + i32(1) + i32(2) + s("n"),
    },
    "version": {
        "plain": b"1.0.1",
        "four_parts": b"10.20.30.40",
        "bom_and_space": b"\xef\xbb\xbf 1.2.3\r\n",
        "too_many": b"1.2.3.4.5",
        "overflow": b"2147483648.1",
        "sign": b"+1.2",
        "empty_part": b"1..2",
    },
}

here = os.path.dirname(os.path.abspath(__file__))
for target, files in seeds.items():
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


# ---- bundle container ("EBAB", version 1) ----
import zlib


def u64(v):
    return struct.pack("<Q", v)


def container(name, assets, version=1, count=None, table_crc=None, payload_size=None):
    """assets: list of (path, type, payload bytes); laid out in the given order."""
    table = i32(len(name.encode())) + name.encode()
    payloads = b""
    for path, kind, payload in assets:
        p = path.encode()
        table += u32(len(p)) + p + u32(kind) + u64(len(payloads)) + u64(len(payload)) + u32(zlib.crc32(payload))
        payloads += payload
    header = (b"EBAB" + u32(version) + u32(len(assets) if count is None else count) + u32(len(table))
              + u32(zlib.crc32(table) if table_crc is None else table_crc)
              + u64(len(payloads) if payload_size is None else payload_size))
    return header + table + payloads


sample = [("assets/assetspackages/lua/main.lua.bytes", 1, b"return 1\n"),
          ("assets/assetspackages/ui/login/login.prefab", 2, b'{"name":"Login"}')]
bundle_seeds = {
    "valid": container("ui/login.ab", sample),
    "empty": container("", []),
    "truncated": container("ui/login.ab", sample)[:-5],
    "bad_magic": b"XBAB" + container("x", sample)[4:],
    "future_version": container("x", sample, version=99),
    "huge_count": container("x", sample, count=0x7FFFFFFF),
    "bad_table_crc": container("x", sample, table_crc=1),
    "payload_size_too_big": container("x", sample, payload_size=1 << 40),
    "bad_payload_crc": container("x", sample)[:-1] + b"X",
    "unknown_type": container("x", [("assets/a.bin", 77, b"abc")]),
}
folder = os.path.join(here, "corpus", "assetbundle")
os.makedirs(folder, exist_ok=True)
for name, data in bundle_seeds.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- sproto: messages, packed messages and schema binaries ------------------------

def sp_struct(fields):
    """fields: (tag, "inline", n) or (tag, "data", bytes), any order."""
    records, data, last = [], b"", -1
    for tag, kind, v in sorted(fields, key=lambda f: f[0]):
        gap = tag - last - 1
        while gap > 0:
            k = min(gap, 0x8000)
            records.append(2 * (k - 1) + 1)
            gap -= k
        if kind == "inline":
            records.append((v + 1) * 2)
        else:
            records.append(0)
            data += u32(len(v)) + v
        last = tag
    return struct.pack("<H", len(records)) + b"".join(struct.pack("<H", r) for r in records) + data


def sp_int(tag, v):
    if 0 <= v <= 0x7FFE:
        return (tag, "inline", v)
    if -(1 << 31) <= v < (1 << 31):
        return (tag, "data", i32(v))
    return (tag, "data", struct.pack("<q", v))


def sp_bool(tag, b):
    return (tag, "inline", 1 if b else 0)


def sp_str(tag, text):
    return (tag, "data", text.encode() if isinstance(text, str) else text)


def sp_items(tag, items):
    return (tag, "data", b"".join(u32(len(i)) + i for i in items))


def sp_ints(tag, values, width=4):
    fmt = "<i" if width == 4 else "<q"
    return (tag, "data", bytes([width]) + b"".join(struct.pack(fmt, v) for v in values))


def sp_field(name, tag, buildin=None, type_=None, array=False, key=None, map_=False):
    f = [sp_str(0, name), sp_int(3, tag)]
    if buildin is not None:
        f.append(sp_int(1, buildin))
    if type_ is not None:
        f.append(sp_int(2, type_))
    if array:
        f.append(sp_bool(4, True))
    if key is not None:
        f.append(sp_int(5, key))
    if map_:
        f.append(sp_bool(6, True))
    return sp_struct(f)


def sp_type(name, fields):
    return sp_struct([sp_str(0, name), sp_items(1, fields)] if fields else [sp_str(0, name)])


def sp_group(types, protocols=()):
    g = [sp_items(0, types)]
    if protocols:
        g.append(sp_items(1, protocols))
    return sp_struct(g)


def sp_protocol(name, tag, request=None, response=None, confirm=False):
    p = [sp_str(0, name), sp_int(1, tag)]
    if request is not None:
        p.append(sp_int(2, request))
    if response is not None:
        p.append(sp_int(3, response))
    if confirm:
        p.append(sp_bool(4, True))
    return sp_struct(p)


def sp_seeds(target, seeds):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


# The decode target's schema (fuzz_sproto_decode.cpp) sorts its types as:
ALL, DATA, INNER, PAIR, PERSON = 0, 1, 2, 3, 4
alice = sp_struct([sp_str(0, "Alice"), sp_int(1, 13)])
sp_seeds("sproto_decode", {
    "person": bytes([PERSON]) + sp_struct([sp_str(0, "Alice"), sp_int(1, 13), sp_bool(2, False)]),
    "person_children": bytes([PERSON]) + sp_struct([sp_str(0, "Bob"), sp_int(1, 40),
                                                    sp_items(3, [alice, sp_struct([sp_str(0, "Carol"), sp_int(1, 5)])])]),
    "data_numbers": bytes([DATA]) + sp_struct([sp_ints(0, [1, 2, 3, 4, 5])]),
    "data_wide": bytes([DATA]) + sp_struct([sp_ints(0, [(1 << 32) + 1, -1], width=8)]),
    "data_bools": bytes([DATA]) + sp_struct([(1, "data", bytes([0, 1, 0]))]),
    "data_numbers_big": bytes([DATA]) + sp_struct([sp_int(2, 100000), sp_int(3, -10000000000)]),
    "data_doubles": bytes([DATA]) + sp_struct([(4, "data", struct.pack("<d", 0.01171875)),
                                               (5, "data", b"\x08" + struct.pack("<3d", 0.01171875, 23, 4))]),
    "data_fpn": bytes([DATA]) + sp_struct([sp_int(6, 182)]),
    "all_maps": bytes([ALL]) + sp_struct([
        sp_items(11, [sp_struct([sp_int(0, 3), sp_str(1, "c")]), sp_struct([sp_int(0, 70000)])]),
        sp_items(12, [sp_struct([sp_str(0, "a"), sp_int(1, 1)]), sp_struct([sp_str(0, "b"), sp_int(1, -5)])]),
        sp_int(40000, 12)]),
    "all_arrays": bytes([ALL]) + sp_struct([sp_ints(6, []), (7, "data", b""), sp_items(8, [b"", b"x"]),
                                            sp_items(10, [sp_struct([]), alice])]),
    "truncated": bytes([PERSON]) + sp_struct([sp_str(0, "Alice"), sp_int(1, 13)])[:-2],
    "deep": bytes([PERSON]) + (lambda f: f(f, 70))(lambda f, n: sp_struct([]) if n == 0 else
                                                    sp_struct([sp_items(3, [f(f, n - 1)])])),
})

sp_seeds("sproto_unpack", {
    "groups": bytes.fromhex("51 08 03 02 31 19 AA 01"),
    "run": bytes.fromhex("FF 03") + b"\x8a" * 30 + b"\0\0",
    "zeros": b"\0\0\0",
    "long_run": b"\xff\xff" + b"x" * (256 * 8) + b"\x01\x07",
    "truncated_run": bytes.fromhex("FF 01") + b"a" * 9,
    "truncated_group": bytes.fromhex("FF 00 01 02 03 04 05 06 07 08 F0 01"),
})

string_t, integer_t, boolean_t, double_t = 2, 0, 1, 3
person = sp_type("Person", [sp_field("name", 0, buildin=string_t), sp_field("age", 1, buildin=integer_t),
                            sp_field("marital", 2, buildin=boolean_t), sp_field("children", 3, type_=0, array=True)])
keyed = sp_type("Book", [sp_field("id", 0, buildin=integer_t), sp_field("title", 1, buildin=string_t, type_=1),
                         sp_field("price", 2, buildin=integer_t, type_=2), sp_field("score", 5, buildin=double_t)])
shelf = sp_type("Shelf", [sp_field("byid", 0, type_=0, array=True, key=0), sp_field("tags", 1, type_=2, array=True, map_=True)])
tag = sp_type("Tag", [sp_field("k", 0, buildin=string_t), sp_field("v", 1, buildin=integer_t)])
sp_seeds("sproto_newproto", {
    "person": sp_group([person]),
    "keyed_and_map": sp_group([keyed, shelf, tag], [sp_protocol("get", 1, request=0, response=1),
                                                    sp_protocol("ping", 2, confirm=True)]),
    "empty": sp_group([]),
    "index_outside": sp_group([sp_type("A", [sp_field("a", 0, type_=5)])]),
    "tags_descending": sp_group([sp_type("A", [sp_field("a", 1, buildin=0), sp_field("b", 0, buildin=0)])]),
    "truncated": sp_group([person])[:-3],
})
