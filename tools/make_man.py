#!/usr/bin/python3
"""Turn the program's help text into its man page, so the two cannot drift.

The help text's shape: section headings at column 0, paragraphs indented by
four spaces, options at two spaces with their description at eight,
example lines at four spaces starting with "$ ", and aligned lists (two or
more spaces inside a line) kept as they are.
"""
import argparse
import re


def escape(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def convert(lines, version):
    out = ['.TH SUNDISK 1 "" "sundisk %s" "User Commands"' % version]
    mode = None  # None, "para", "pre", "item"
    section = ""
    for raw in lines:
        line = raw.rstrip("\n")
        if not line.strip():
            if mode == "pre":
                out.append(".fi")
            mode = None
            continue
        if not line.startswith(" "):
            if mode == "pre":
                out.append(".fi")
            out.append(".SH " + escape(line))
            section = line
            mode = None
            continue
        body = line.strip()
        indent = len(line) - len(line.lstrip(" "))
        preformatted = (section == "SYNOPSIS" or body.startswith("$ ") or
                        re.search(r"\S {2,}\S", body) or (mode == "pre" and indent > 4))
        if indent == 2:
            if mode == "pre":
                out.append(".fi")
            out += [".TP", ".B " + escape(body)]
            mode = "item"
        elif preformatted and mode != "item":
            if mode != "pre":
                out += [".PP", ".nf"]
                mode = "pre"
            out.append(escape(line[4:]))
        else:
            if mode is None:
                out.append(".PP")
                mode = "para"
            out.append(escape(body))
    if mode == "pre":
        out.append(".fi")
    return "\n".join(out) + "\n"


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("help_text")
    p.add_argument("man_page")
    p.add_argument("--version", default="")
    a = p.parse_args()
    with open(a.help_text) as f:
        page = convert(f.readlines(), a.version)
    with open(a.man_page, "w") as f:
        f.write(page)


if __name__ == "__main__":
    main()
