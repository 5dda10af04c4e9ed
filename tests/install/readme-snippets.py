#!/usr/bin/env python3
"""Writes the README's C and C++ code blocks, and its pkg-config build commands, as files
that the install test builds against the installed package and runs.

Usage: readme-snippets.py README OUT_DIR
  OUT_DIR gets, in the README's order, snippet-N.c for every ```c block (a whole program,
  as shown) and snippet-N.cpp for every ```cpp block: a block with a main() as shown,
  its elided lines ("...") left out; any other block is a fragment, whose #include lines
  stay at the top and whose statements become the body of a main() that takes the
  program's arguments URL REQUEST_FILE RESPONSE_FILE (snippet-frame.h gives the names a
  fragment uses without defining; a loopback address in the fragment becomes URL).
  cxx-command and c-command get the README's commands that build host.cpp and host.c
  with pkg-config, still naming PREFIX.
"""
import pathlib
import re
import sys

FRAGMENT_MAIN = """\
#include "{frame}"

int main(int argc, char** argv)
{{
    const snippet::Inputs inputs(argc, argv);
    const char* const soapText = inputs.request.c_str();
    const char* const responseText = inputs.response.c_str();
    (void)soapText;
    (void)responseText;
    {{
{body}
    }}
    return 0;
}}
"""


def fragment_program(code, frame):
    lines = code.splitlines()
    includes = [line for line in lines if line.startswith("#include")]
    body = [line for line in lines if not line.startswith("#include")]
    body = "\n".join("        " + line if line.strip() else "" for line in body)
    body = re.sub(r'"http://127\.0\.0\.1:\d+/[^"]*"', "inputs.url.c_str()", body)
    return "\n".join(includes) + "\n" + FRAGMENT_MAIN.format(frame=frame, body=body)


def main():
    readme, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    text = readme.read_text()
    frame = pathlib.Path(__file__).resolve().with_name("snippet-frame.h")
    out.mkdir(parents=True, exist_ok=True)
    blocks = re.finditer(r"^( *)```(c|cpp|sh)\n(.*?)^\1```", text, re.S | re.M)
    commands = {}
    programs = 0
    for block in blocks:
        indent, language, code = block.groups()
        code = "\n".join(line[len(indent):] for line in code.splitlines())
        if language == "sh":
            joined = code.replace("\\\n", " ")
            for line in joined.splitlines():
                if re.match(r"c\+\+ .* host\.cpp .*pkg-config", line):
                    commands["cxx-command"] = " ".join(line.split())
            continue
        if language == "cpp":
            if re.search(r"^int main\(", code, re.M):
                code = re.sub(r"^(\s*)\.\.\.", r"\1//", code, flags=re.M)
            else:
                code = fragment_program(code, frame)
        programs += 1
        (out / ("snippet-%d.%s" % (programs, language))).write_text(code + "\n")
    c_command = re.search(r"`(cc -std=c99 host\.c [^`]*pkg-config[^`]*)`", text)
    if c_command:
        commands["c-command"] = c_command.group(1)
    for name in ("cxx-command", "c-command"):
        if name not in commands:
            sys.exit("readme-snippets: the README shows no %s" % name)
        (out / name).write_text(commands[name] + "\n")


if __name__ == "__main__":
    main()
