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
numpydoc_validation_checks = set()  # PR01, RT01 and the Examples once every docstring has them

# The doctests of the docstrings run in the samples' folder.
doctest_global_setup = "import os\nos.chdir(%r)\n" % os.path.join(SOURCE, "samples")

# Options and their dashes stay as typed.
smartquotes = False

html_theme = "furo"
html_title = "XELO Decoder %s" % release
html_static_path = []
html_show_sourcelink = False
html_copy_source = False
