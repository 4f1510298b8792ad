"""Every example of the README and docs/ that shows output prints it.

A shell example is an indented block whose first line is `$ sundisk …`
(pipes to head, cut and the like allowed); the lines after it are what it
prints.  In the expected text a line `…` stands for any number of lines, and
`…` inside a line for any characters.  A Python example is a doctest block
(`>>>`)."""
import doctest
import os
import pathlib
import re
import shlex
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BINARY = os.environ.get("SUNDISK_BINARY", "sundisk")
DOCUMENTS = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]


def blocks(path):
    """(line number, lines) of each indented block of a Markdown file,
    outside fenced code."""
    out, current, start, fenced = [], [], 0, False
    for n, line in enumerate(path.read_text().splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        indented = line.startswith("    ") and not fenced
        if indented:
            if not current:
                start = n
            current.append(line)
        elif line.strip() or not current:
            if current:
                out.append((start, current))
            current = []
    if current:
        out.append((start, current))
    return out


def dedent(lines):
    width = min(len(x) - len(x.lstrip()) for x in lines if x.strip())
    return [x[width:] for x in lines]


def shell_examples():
    for path in DOCUMENTS:
        for start, lines in blocks(path):
            lines = dedent(lines)
            if lines[0].startswith("$ sundisk") and len(lines) > 1:
                yield pytest.param(lines[0][2:], [x for x in lines[1:]],
                                   id=f"{path.name}:{start}")


def python_examples():
    for path in DOCUMENTS:
        for start, lines in blocks(path):
            lines = dedent(lines)
            if lines[0].startswith(">>>"):
                yield pytest.param("\n".join(lines) + "\n", id=f"{path.name}:{start}")


def matches(expected, actual):
    """Whether the printed lines fit the expected ones, with … as above."""
    def line_fits(e, a):
        pattern = ".*".join(re.escape(part) for part in e.split("…"))
        return re.fullmatch(pattern, a) is not None

    def fit(i, j):
        if i == len(expected):
            return j == len(actual)
        if expected[i].strip() == "…":
            return any(fit(i + 1, k) for k in range(j, len(actual) + 1))
        return j < len(actual) and line_fits(expected[i].rstrip(), actual[j].rstrip()) and \
            fit(i + 1, j + 1)

    return fit(0, 0)


@pytest.mark.parametrize("command, expected", shell_examples())
def test_shell_example_prints_what_the_docs_show(command, expected, tmp_path):
    # `sundisk` on PATH is the binary under test; the default table as built.
    bindir = tmp_path / "bin"
    bindir.mkdir()
    (bindir / "sundisk").symlink_to(os.path.abspath(BINARY))
    env = dict(os.environ, PATH=f"{bindir}:{os.environ['PATH']}")
    env.pop("SUNDISK_SITE", None)
    r = subprocess.run(["bash", "-c", command], capture_output=True,
                       text=True, env=env, cwd=ROOT, check=False)
    actual = (r.stdout + r.stderr).splitlines()
    assert matches(expected, actual), "\n".join(
        ["$ " + command, "--- the docs show:", *expected, "--- it printed:", *actual])


@pytest.mark.parametrize("text", python_examples())
def test_python_example_gives_what_the_docs_show(text):
    pytest.importorskip("sundisk")
    parser = doctest.DocTestParser()
    test = parser.get_doctest(text, {}, "docs", None, 0)
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE | doctest.ELLIPSIS)
    runner.run(test)
    assert runner.failures == 0


def test_the_documents_hold_examples():
    # A change of the block syntax must not silently leave nothing checked.
    assert list(shell_examples()) and list(python_examples())
