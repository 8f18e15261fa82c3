#!/usr/bin/env python3
"""Writes the netvane-cli(1) manual page.

The tools, their arguments and the general options come from the program's own
`netvane-cli --help`; the description, exit codes, record fields and the tools'
details from the README's netvane-cli section (its `###` headings become the
page's sections; text between `<!-- man:skip -->` and `<!-- /man:skip -->` is
left out). Tables become tagged paragraphs, so the page reads at 80 columns.

Usage: gen-manpage.py --cli NETVANE-CLI --readme README.md -o OUT[.gz]
"""
import argparse
import gzip
import os
import re
import subprocess
import sys

HELP_COLUMN = 48  # the width of the usage column of `--help` (cli/main.cpp)


def escape(text):
    """Plain text to troff: backslashes, and characters beyond ASCII as named glyphs."""
    out = []
    for ch in text.replace("\\", "\\e"):
        out.append(ch if ord(ch) < 128 else "\\[u%04X]" % ord(ch))
    return "".join(out)


def literal(text):
    """Text typed as is (options, commands): minus signs stay ASCII hyphen-minus."""
    return escape(text).replace("-", "\\-")


def prose(text):
    """Running text: option words in it are typed as is."""
    return re.sub(r"(?<![\w-])--?[A-Za-z][\w-]*", lambda m: literal(m.group(0)), escape(text))


def section_title(heading):
    return {"Exit codes": "Exit status"}.get(heading, heading).upper()


def inline(md):
    """One paragraph of Markdown to troff: `code` bold, links as their text (a link to a heading as
    the section's title), pictures by alt text and file."""
    parts = re.split(r"(`[^`]*`)", md)
    out = []
    for part in parts:
        if part.startswith("`") and part.endswith("`") and len(part) >= 2:
            out.append("\\fB" + literal(part[1:-1]) + "\\fR")
            continue
        part = re.sub(r"!\[([^\]]*)\]\(([^)]*)\)", lambda m: "%s (%s)" % (m.group(1), m.group(2)), part)
        part = re.sub(r"\[([^\]]*)\]\(#[^)]*\)", lambda m: section_title(m.group(1)), part)
        part = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", part)
        out.append(prose(part.replace("**", "")))
    return "".join(out)


def line_safe(text):
    """A text line must not start with a control character."""
    return "\\&" + text if text[:1] in (".", "'") else text


def table_cells(row):
    row = row.strip()
    if row.startswith("|"):
        row = row[1:]
    if row.endswith("|"):
        row = row[:-1]
    # A | inside `code` is part of the cell.
    cells, cur, in_code = [], "", False
    for ch in row:
        if ch == "`":
            in_code = not in_code
        if ch == "|" and not in_code:
            cells.append(cur.strip())
            cur = ""
        else:
            cur += ch
    cells.append(cur.strip())
    return cells


def markdown_to_man(lines):
    """The README's section (without its `##` line) as troff, `###` headings as .SH."""
    out = []
    para = []
    i = 0

    def flush():
        if para:
            out.append(".PP")
            out.append(line_safe(inline(" ".join(para))))
            para.clear()

    skipping = False
    while i < len(lines):
        line = lines[i].rstrip("\n")
        stripped = line.strip()
        if stripped == "<!-- man:skip -->":
            flush()
            skipping = True
        elif stripped == "<!-- /man:skip -->":
            skipping = False
        elif skipping:
            pass
        elif stripped.startswith("```"):
            flush()
            i += 1
            out.append(".PP")
            out.append(".RS 4")
            out.append(".nf")
            while i < len(lines) and not lines[i].strip().startswith("```"):
                out.append(line_safe(literal(lines[i].rstrip("\n"))))
                i += 1
            out.append(".fi")
            out.append(".RE")
        elif stripped.startswith("### "):
            flush()
            title = stripped[4:].strip()
            out.append('.SH "%s"' % escape(section_title(title)))
        elif stripped.startswith("|"):
            flush()
            header = table_cells(line)
            i += 2  # the header and its |---| line
            while i < len(lines) and lines[i].strip().startswith("|"):
                cells = table_cells(lines[i])
                out.append(".TP")
                out.append(line_safe(inline(cells[0])))
                for title, cell in list(zip(header, cells))[1:]:
                    if cell:
                        out.append(line_safe(inline("%s: %s" % (title, cell)) if title else inline(cell)))
                        out.append(".br")
                if out[-1] == ".br":
                    out.pop()
                i += 1
            continue
        elif not stripped:
            flush()
        else:
            para.append(stripped)
        i += 1
    flush()
    return out


def readme_section(path):
    """The lines of the `## netvane-cli` section, without its heading."""
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    start = next(i for i, l in enumerate(lines) if l.strip() == "## netvane-cli")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
    return lines[start + 1:end]


def parse_help(text):
    """(usage lines, [(option, description)], [(tool, usage, summary)], closing lines) of `--help`."""
    lines = text.splitlines()
    usage, options, tools, closing = [], [], [], []
    part = "usage"
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("Options"):
            part = "options"
        elif line.startswith("Tools:"):
            part = "tools"
        elif not line.strip():
            if part == "tools":
                part = "closing"
        elif part == "usage":
            usage.append(re.sub(r"^(Usage:)?\s*", "", line))
        elif part == "options":
            m = re.match(r"\s+(\S+(?: [A-Z|a-z/=.]+)?)\s{2,}(.*)", line)
            if not m:
                sys.exit("gen-manpage: cannot read the option line: " + line)
            options.append((m.group(1), m.group(2)))
        elif part == "tools":
            nxt = lines[i + 1] if i + 1 < len(lines) else ""
            if nxt.startswith(" " * (HELP_COLUMN + 3)):  # a long usage: the summary on the next line
                head, summary = line.strip(), nxt.strip()
                i += 1
            else:
                head, summary = line[2:2 + HELP_COLUMN].rstrip(), line[3 + HELP_COLUMN:].strip()
            name, _, args = head.partition(" ")
            tools.append((name, args.strip(), summary))
        elif part == "closing":
            closing.append(line.strip())
        i += 1
    if not tools or not options:
        sys.exit("gen-manpage: the --help text lists no tools or no options")
    return usage, options, tools, closing


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--readme", required=True)
    ap.add_argument("-o", "--output", required=True)
    a = ap.parse_args()

    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", QT_QPA_PLATFORM="offscreen")
    run = lambda *args: subprocess.run([a.cli, *args], capture_output=True, text=True, check=True, env=env).stdout
    usage, options, tools, _ = parse_help(run("--help"))
    version = run("--version").split()[-1]

    section = readme_section(a.readme)
    first = next((i for i, l in enumerate(section) if l.startswith("### ")), len(section))
    page = [
        '.\\" Written by scripts/gen-manpage.py from README.md and netvane-cli --help; do not edit.',
        '.TH NETVANE\\-CLI 1 "" "netvane %s" "User Commands"' % escape(version),
        ".nh",  # options and names are not to be split at a line end
        ".SH NAME",
        "netvane\\-cli \\- the Netvane network-diagnostics tools on the command line",
        ".SH SYNOPSIS",
        ".nf",
    ]
    page += ["\\fBnetvane\\-cli\\fR " + literal(u.replace("netvane-cli ", "", 1)) for u in usage]
    page += [".fi", ".SH DESCRIPTION"]
    page += markdown_to_man(section[:first])
    page += [".SH TOOLS"]
    for name, args, summary in tools:
        page += [".TP", "\\fB%s\\fR %s" % (literal(name), literal(args)), line_safe(prose(summary))]
    page += [".SH OPTIONS", "These come before the tool name; \\fB\\-\\-ini\\fR, \\fB\\-\\-set\\fR, "
             "\\fB\\-\\-format\\fR and \\fB\\-\\-quiet\\fR also after it."]
    for opt, text in options + [("--help", "print the usage and the tools, and exit"),
                                ("--version", "print the version, and exit")]:
        page += [".TP", "\\fB%s\\fR" % literal(opt), line_safe(prose(text))]
    page += markdown_to_man(section[first:])
    page += [".SH SEE ALSO", "\\fBdig\\fR(1), \\fBcurl\\fR(1), \\fBwhois\\fR(1), \\fBsnmpwalk\\fR(1), "
             "\\fBnmap\\fR(1), \\fBfping\\fR(8)"]
    text = "\n".join(page) + "\n"

    if a.output.endswith(".gz"):
        with open(a.output, "wb") as f, gzip.GzipFile(fileobj=f, mode="wb", mtime=0, filename="") as gz:
            gz.write(text.encode("ascii"))
    else:
        with open(a.output, "w", encoding="ascii") as f:
            f.write(text)


if __name__ == "__main__":
    main()
