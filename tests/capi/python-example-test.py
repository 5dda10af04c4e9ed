#!/usr/bin/env python3
"""Runs the ctypes example (examples/python/decode_examples.py) on the bundled responses
and checks that each JSON it printed through the shared library is the tool's
`decode --json` of the same file, and that the walked top level names what the JSON holds.

Usage: python-example-test.py SOURCE_DIR LIBRARY TOOL
"""
import json
import pathlib
import subprocess
import sys

source, library, tool = sys.argv[1:4]
script = pathlib.Path(source) / "examples/python/decode_examples.py"
out = subprocess.run([sys.executable, str(script), library], check=True, capture_output=True, text=True).stdout

sections = out.split("== ")[1:]
responses = sorted((pathlib.Path(source) / "examples/responses").glob("*.xml"))
if len(sections) != len(responses):
    sys.exit("python-example-test: %d trees for %d responses" % (len(sections), len(responses)))
for section, response in zip(sections, responses):
    name, _, rest = section.partition("\n")
    library_json, _, walk = rest.rpartition("\n-- ")
    options = ["--compressed"] if name.endswith(".compressed.xml") else []
    tool_json = subprocess.run([tool, "decode", "--json", *options, name], check=True, capture_output=True,
                               text=True).stdout
    if pathlib.Path(name) != response or library_json + "\n" != tool_json:
        sys.exit("python-example-test: %s: the JSON differs from the tool's:\n%s" % (name, library_json))
    tree = json.loads(library_json)
    expected = {"map": "map of " + ", ".join(tree.get("entries", {})),
                "table": "table %s x %s" % (tree.get("rows"), tree.get("cols"))}.get(tree["kind"], tree["kind"])
    if walk.strip() != "%s: %s" % (response.name, expected):
        sys.exit("python-example-test: %s: the walk says %r, not %r" % (name, walk.strip(), expected))
print("python-example-test: %d responses, the tool's JSON through ctypes" % len(sections))
