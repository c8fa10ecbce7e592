# The site of XELO Decoder (`make docs` builds it into build/docs/html).
# The build tree it documents is XELO_BUILD_DIR (default: build/ beside the
# sources): its Python package for the API reference and the doctests, and
# the catalogue and layouts the C++ build writes for the generated tables.
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
BUILD = os.path.abspath(os.environ.get("XELO_BUILD_DIR", os.path.join(SOURCE, "build")))

sys.path.insert(0, os.path.join(HERE, "_ext"))
sys.path.insert(0, os.path.join(BUILD, "python"))

with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
    release = re.search(r"project\(XELODecoder VERSION (\S+)", f.read()).group(1)
version = ".".join(release.split(".")[:2])

project = "XELO Decoder"
author = "the XELO Decoder developers"
copyright = "the XELO Decoder developers"

extensions = [
    "myst_parser",
    "numpydoc",
    "sphinx.ext.autodoc",
    "sphinx.ext.doctest",
    "sphinx.ext.intersphinx",
    "xelo_docs",
]
xelo_build_dir = BUILD

source_suffix = {".rst": "restructuredtext", ".md": "markdown"}
root_doc = "index"
exclude_patterns = ["_build", "_ext", "columns-intro.md", "Thumbs.db", ".DS_Store"]
# The man pages' sources and the pictures are read by the pages, not pages.

# Every reference must resolve: a broken one is an error under -W.
nitpicky = True
# The standard library's and numpy's types named in signatures and
# docstrings, which no inventory is fetched for (the build is offline).
nitpick_ignore_regex = [
    ("py:class", r"(numpy|np|pandas|pd|xarray|xr|matplotlib|os|typing|collections\.abc)\..*"),
    ("py:class", r"(optional|default.*|array-like|path-like|callable|sequence of .*|dict of .*|"
                 r"list of .*|str|int|float|bool|bytes|dict|list|tuple|None|object|"
                 r"Path|PathLike|Sequence|Mapping|Iterable|Any|bytes-like|buffer)"),
    ("py:exc", r"(FileNotFoundError|PermissionError|IsADirectoryError|TypeError|ValueError|"
               r"OSError|KeyError|ImportError|RuntimeError)"),
]
intersphinx_mapping = {}

myst_enable_extensions = ["colon_fence", "deflist"]
myst_heading_anchors = 3

autodoc_default_options = {"members": True, "undoc-members": False}
autodoc_typehints = "none"
numpydoc_show_class_members = False
numpydoc_xref_param_type = False
# Every public function and class documents its parameters, what it
# returns and an example (the doctests run them); a Decoded is made by
# decode alone, so its constructor's parameters are no part of the API.
numpydoc_validation_checks = {"PR01", "PR02", "RT01", "EX01"}
numpydoc_validation_exclude = {r"^xelo\.Decoded$"}

# The doctests of the docstrings run in the samples' folder, with xelo
# imported (as numpydoc's examples assume).
doctest_global_setup = "import os\nimport xelo\nos.chdir(%r)\n" % os.path.join(SOURCE, "samples")

# Options and their dashes stay as typed.
smartquotes = False

html_theme = "furo"
html_js_files = ["scripts/gumshoe-patched.js"]


def _furo_for_files():
    """Debian's furo ships its sources unbundled: furo.css imports
    normalize.css from the web server path /javascript/ (libjs-normalize),
    and furo.js imports gumshoe as an ES module from a classic script. Read
    from files (file://, /usr/share/doc/...), the first fails to load and the
    second throws. The site gets a furo.css with normalize.css inlined, and a
    furo.js that takes Gumshoe from the page (gumshoe-patched.js is
    loaded before it, above), so it needs no web server."""
    import furo

    static = os.path.join(os.path.dirname(furo.__file__), "theme", "furo", "static")
    out = os.path.join(BUILD, "docs", "furo-for-files")
    os.makedirs(os.path.join(out, "styles"), exist_ok=True)
    os.makedirs(os.path.join(out, "scripts"), exist_ok=True)
    with open(os.path.join(static, "styles", "furo.css"), encoding="utf-8") as f:
        css = f.read()
    imported = re.match(r"@import url\((/javascript/[^)]+)\);\n", css)
    if imported:
        with open(os.path.join("/usr/share", imported.group(1).lstrip("/")), encoding="utf-8") as f:
            css = f.read() + "\n" + css[imported.end():]
    with open(os.path.join(out, "styles", "furo.css"), "w", encoding="utf-8") as f:
        f.write(css)
    with open(os.path.join(static, "scripts", "furo.js"), encoding="utf-8") as f:
        js = f.read()
    js = re.sub(r'^import Gumshoe from "\./gumshoe-patched\.js";\n',
                "var Gumshoe = window.Gumshoe;\n", js)
    with open(os.path.join(out, "scripts", "furo.js"), "w", encoding="utf-8") as f:
        f.write(js)
    return out


html_static_path = [_furo_for_files()]
html_title = "XELO Decoder %s" % release
html_show_sourcelink = False
# The search shows no excerpts: fetching the pages for them fails when the
# site is read from files (file:// has no origin a fetch may use).
html_show_search_summary = False
html_copy_source = False
