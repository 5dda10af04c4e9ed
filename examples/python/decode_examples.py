#!/usr/bin/env python3
"""Decodes SOAP responses through VAVezova's C interface with the standard library's ctypes
alone, and prints each tree as the library's JSON, then a line that walks its top level.

Usage: decode_examples.py LIBRARY [RESPONSE...]
  LIBRARY is libvavezova.so (or vavezova.dll); without RESPONSE files the bundled example
  responses beside this script are decoded. A file whose name ends in .compressed.xml is
  decoded as compressed. Prints "== NAME", the JSON and "-- NAME: KIND ..." for each.
"""
import ctypes
import pathlib
import sys

OK, NOTHING, OUT_OF_MEMORY, BAD_ARGUMENT, FAILED = 0, 1, 2, 3, 4
KINDS = ["null", "string", "list", "map", "tree", "table", "object"]


class MapEntry(ctypes.Structure):
    _fields_ = [("key", ctypes.c_char_p), ("item", ctypes.c_void_p)]


def load(path):
    lib = ctypes.CDLL(path)
    obj = ctypes.c_void_p
    signatures = {
        "vavezova_decode_response": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(obj)]),
        "vavezova_object_json": (ctypes.c_void_p, [obj]),  # a block to free: not c_char_p
        "vavezova_object_destroy": (None, [obj]),
        "vavezova_free": (None, [ctypes.c_void_p]),
        "vavezova_object_kind": (ctypes.c_int, [obj]),
        "vavezova_list_size": (ctypes.c_size_t, [obj]),
        "vavezova_map_entries": (ctypes.c_int, [obj, ctypes.POINTER(ctypes.POINTER(MapEntry)),
                                                ctypes.POINTER(ctypes.c_size_t)]),
        "vavezova_tree_name": (ctypes.c_char_p, [obj]),
        "vavezova_tree_child_count": (ctypes.c_size_t, [obj]),
        "vavezova_table_rows": (ctypes.c_ulong, [obj]),
        "vavezova_table_cols": (ctypes.c_ulong, [obj]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(lib, name)
        function.restype, function.argtypes = result, arguments
    return lib


def json_of(lib, tree):
    block = lib.vavezova_object_json(tree)
    if not block:
        raise MemoryError("no JSON")
    try:
        return ctypes.string_at(block).decode("utf-8")
    finally:
        lib.vavezova_free(block)


def summary(lib, tree):
    """The top level of the tree, read through the navigation functions."""
    kind = KINDS[lib.vavezova_object_kind(tree)]
    if kind == "list":
        return "list of %d" % lib.vavezova_list_size(tree)
    if kind == "map":
        entries, count = ctypes.POINTER(MapEntry)(), ctypes.c_size_t()
        if lib.vavezova_map_entries(tree, ctypes.byref(entries), ctypes.byref(count)) != OK:
            raise MemoryError("no map entries")
        keys = [entries[i].key.decode("utf-8") for i in range(count.value)]
        lib.vavezova_free(entries)
        return "map of " + ", ".join(keys)
    if kind == "tree":
        return "tree %s with %d children" % (lib.vavezova_tree_name(tree).decode("utf-8"),
                                             lib.vavezova_tree_child_count(tree))
    if kind == "table":
        return "table %d x %d" % (lib.vavezova_table_rows(tree), lib.vavezova_table_cols(tree))
    return kind


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    lib = load(sys.argv[1])
    files = sys.argv[2:] or sorted(str(p) for p in (pathlib.Path(__file__).parent.parent / "responses").glob("*.xml"))
    for name in files:
        text = pathlib.Path(name).read_bytes()
        tree = ctypes.c_void_p()
        status = lib.vavezova_decode_response(text, name.endswith(".compressed.xml"), ctypes.byref(tree))
        if status != OK:
            sys.exit("%s: decoded to nothing (status %d)" % (name, status))
        try:
            print("== " + name)
            print(json_of(lib, tree))
            print("-- %s: %s" % (pathlib.Path(name).name, summary(lib, tree)))
        finally:
            lib.vavezova_object_destroy(tree)


if __name__ == "__main__":
    main()
