"""Builds the site from scratch (an empty folder) as `make docs` does (warnings are errors,
every reference must resolve) and checks what it built:

- every link and picture between its pages leads to a file that exists, and
  every #anchor to an id on that page;
- the command line page has an entry for every option `xelo-decode --help`
  lists (the page is made from the man page's source);
- the columns page shows every sensor's columns, units, long names and
  modes row for row as `xelo-decode --describe` prints them.

    check_site.py SPHINX_BUILD XELO_DECODE SOURCE_DIR BUILD_DIR
"""
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import urllib.parse


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class Page(html.parser.HTMLParser):
    """The ids, links and tables of one HTML page."""

    def __init__(self):
        super().__init__()
        self.ids = set()
        self.links = []
        self.tables = []
        self._row = None
        self._cell = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        for name in ("href", "src"):
            if attrs.get(name) is not None:
                self.links.append(attrs[name])
        if tag == "table":
            self.tables.append([])
        elif tag == "tr":
            self._row = []
        elif tag in ("td", "th") and self._row is not None:
            self._cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self._cell is not None:
            self._row.append(" ".join(self._cell.split()))
            self._cell = None
        elif tag == "tr" and self._row is not None:
            self.tables[-1].append(self._row)
            self._row = None

    def handle_data(self, data):
        if self._cell is not None:
            self._cell += data


def parse(path):
    page = Page()
    with open(path, encoding="utf-8") as f:
        page.feed(f.read())
    return page


def check_links(html_dir):
    pages = {}
    for folder, _, files in os.walk(html_dir):
        for name in files:
            if name.endswith(".html"):
                path = os.path.join(folder, name)
                pages[os.path.normpath(path)] = parse(path)
    broken = []
    for path, page in pages.items():
        for link in page.links:
            url = urllib.parse.urlsplit(link)
            if url.scheme or link.startswith("//"):
                continue  # outside the site
            target = path
            if url.path:
                target = os.path.normpath(os.path.join(os.path.dirname(path),
                                                       urllib.parse.unquote(url.path)))
            if not os.path.exists(target):
                broken.append("%s: %s (no file)" % (os.path.relpath(path, html_dir), link))
            elif url.fragment and target in pages and url.fragment not in pages[target].ids:
                broken.append("%s: %s (no such anchor)" % (os.path.relpath(path, html_dir), link))
    if broken:
        fail("broken links in the site:\n  " + "\n  ".join(sorted(set(broken))))
    return len(pages)


def check_options(program, html_dir):
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True,
                               check=True).stdout
    options = set()
    for line in help_text.splitlines():
        if line.lstrip().startswith("-"):
            options.update(re.findall(r"--?[A-Za-z][\w-]*", line.strip().split("  ")[0]))
    if len(options) < 10:
        fail("found only %s in --help" % sorted(options))
    ids = parse(os.path.join(html_dir, "command-line.html")).ids
    missing = [o for o in sorted(options) if "cmdoption-xelo-decode-" + o.lstrip("-") not in ids]
    if missing:
        fail("the command line page has no entry for %s" % ", ".join(missing))
    return len(options)


def check_columns(program, html_dir, build):
    with open(os.path.join(build, "python", "xelo", "catalogue.json"), encoding="utf-8") as f:
        sensors = [s["sensor"] for s in json.load(f)["sensors"]]
    tables = parse(os.path.join(html_dir, "columns.html")).tables
    described = []
    for sensor in sensors:
        out = subprocess.run([program, "--describe", sensor], capture_output=True, text=True,
                             check=True).stdout
        for block in out.strip("\n").split("\n\n"):
            lines = block.splitlines()
            header = lines[1]
            starts = [header.index(word) for word in ("column", "unit", "long name", "modes")]
            rows = [["column", "unit", "long name", "modes"]]
            for line in lines[2:]:
                cells = [line[a:b].strip() for a, b in zip(starts, starts[1:] + [None])]
                rows.append(cells)
            described.append((lines[0], rows))
    if len(tables) != len(described):
        fail("the columns page has %d tables, --describe prints %d variants"
             % (len(tables), len(described)))
    for table, (title, rows) in zip(tables, described):
        if table != rows:
            fail("the columns page differs from --describe for %s:\n  page:     %s\n  describe: %s"
                 % (title, table, rows))
    return len(described)


def main():
    sphinx, program, source, build = sys.argv[1:5]
    html_dir = os.path.join(build, "docs", "html")
    env = dict(os.environ, XELO_BUILD_DIR=build)
    shutil.rmtree(html_dir, ignore_errors=True)  # no page of an earlier build counts
    # -E -a: every page read and written again, so that every warning shows.
    run = subprocess.run([sphinx, "-E", "-a", "-W", "--keep-going", "-n", "-q",
                          "-d", os.path.join(build, "docs", "doctrees"), "-b", "html",
                          os.path.join(source, "docs"), html_dir],
                         capture_output=True, text=True, env=env)
    if run.returncode != 0 or run.stderr.strip():
        fail("the site does not build clean:\n" + run.stdout + run.stderr)
    pages = check_links(html_dir)
    options = check_options(program, html_dir)
    variants = check_columns(program, html_dir, build)
    print("passed: %d pages, %d options, the columns of %d sensor variants"
          % (pages, options, variants))


main()
