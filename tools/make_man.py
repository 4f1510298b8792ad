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


def output_section(fields):
    """The OUTPUT section, from the library's table of a view's fields
    (lines of name, unit and meaning separated by tabs)."""
    lines = ["OUTPUT",
             "    The machine formats carry, for each viewpoint, these fields (CSV",
             "    columns after time_utc and viewpoint; JSON keys of the objects",
             "    earth and site; Python's View; the members of struct",
             "    sundisk_view):"]
    for row in fields:
        if not row.strip():
            continue
        name, unit, meaning = row.rstrip("\n").split("\t")
        lines += ["  " + name, "        " + meaning[:1].upper() + meaning[1:] + (" (" + unit + ")" if unit else "") + "."]
    return [x + "\n" for x in lines + [""]]


def with_output(lines, fields):
    """The help text with the OUTPUT section before ENVIRONMENT (or at the
    end)."""
    section = output_section(fields)
    for i, line in enumerate(lines):
        if line.rstrip("\n") == "ENVIRONMENT":
            return lines[:i] + section + lines[i:]
    return lines + ["\n"] + section


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("help_text")
    p.add_argument("man_page")
    p.add_argument("--version", default="")
    p.add_argument("--fields", help="the output of print_fields")
    a = p.parse_args()
    with open(a.help_text) as f:
        lines = f.readlines()
    if a.fields:
        with open(a.fields) as f:
            lines = with_output(lines, f.readlines())
    page = convert(lines, a.version)
    with open(a.man_page, "w") as f:
        f.write(page)


if __name__ == "__main__":
    main()
