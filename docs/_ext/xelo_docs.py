"""The site's generated parts: nothing here is typed twice.

    .. xelo-manpage:: xelo-decode.1.in   the man page's source as reST, so the
                                         page and `man xelo-decode` cannot differ
    .. xelo-columns::                    each sensor's report columns, from the
                                         catalogue the C++ build writes
    .. xelo-framing::                    phase tags, modes and sensor tags, from
                                         the same catalogue
    .. xelo-layouts::                    each sensor's result area, byte by
                                         byte, from the catalogue and the
                                         layouts the build checks against the
                                         C++ structs

The catalogue (catalogue.json) and the layouts (layouts.json) are read from
the build tree named by the `xelo_build_dir` setting of conf.py.
"""
import json
import os
import re

from docutils import nodes
from docutils.parsers.rst import Directive
from docutils.statemachine import StringList
from sphinx.util.nodes import nested_parse_with_titles

# ---------------------------------------------------------------------------
# The man page, roff to reST.

_ESCAPES = {r"\-": "-", r"\(lq": "\u201c", r"\(rq": "\u201d", r"\e": "\\", r"\&": "", r"\ ": " "}
_MARKUP = {"B": "**", "I": "*", "R": ""}


def _plain(text):
    """A roff text's characters, escapes resolved, fonts dropped."""
    text = re.sub(r"\\f[BIRP]", "", text)
    for escape, char in _ESCAPES.items():
        text = text.replace(escape, char)
    return text


def _rst_escape(text):
    text = text.replace("\\", "\\\\")
    for char in "*`|_[]":
        text = text.replace(char, "\\" + char)
    return text


def _span(text, font):
    """One run of text in one font, as reST; empty runs vanish."""
    text = _plain(text)
    if not text:
        return ""
    mark = _MARKUP[font]
    if not mark:
        return _rst_escape(text)
    # Inline markup cannot start or end with a space: keep those outside.
    lead = text[: len(text) - len(text.lstrip())]
    trail = text[len(text.rstrip()):]
    core = text.strip()
    if not core:
        return text
    return lead + mark + _rst_escape(core) + mark + trail


def _join(spans):
    """Runs joined with an escaped space (nothing in the output) wherever two
    meet without a space, so that markup next to text stays markup."""
    out = ""
    for span in spans:
        if not span:
            continue
        if out and not out[-1].isspace() and not span[0].isspace():
            out += "\\ "
        out += span
    return out


def _inline(text, font="R"):
    """A text line with \\fB, \\fI and \\fR font changes."""
    spans = []
    for piece in re.split(r"(\\f[BIRP])", text):
        if re.fullmatch(r"\\f[BIRP]", piece):
            font = "R" if piece[2] == "P" else piece[2]
        else:
            spans.append(_span(piece, font))
    return _join(spans)


def _arguments(rest):
    """A macro's arguments, with roff's double quotes."""
    args, current, quoted, seen = [], "", False, False
    for char in rest:
        if char == '"':
            quoted = not quoted
            seen = True
        elif char == " " and not quoted:
            if current or seen:
                args.append(current)
            current, seen = "", False
        else:
            current += char
    if current or seen:
        args.append(current)
    return args


def _macro_text(name, rest):
    """.B, .I and the alternating font macros, as reST."""
    args = _arguments(rest)
    if name in ("B", "I"):
        return _inline(" ".join(args), name)
    fonts = name  # BR, RI, IR, IB, RB, BI
    return _join([_inline(arg, fonts[i % 2]) for i, arg in enumerate(args)])


def _macro_plain(name, rest):
    if name in ("B", "I"):
        return _plain(" ".join(_arguments(rest)))
    return "".join(_plain(arg) for arg in _arguments(rest))


def _paragraph_text(parts):
    text = " ".join(p for p in parts if p).strip()
    text = re.sub(r"\s+", " ", text)
    # A paragraph that a reader would take for a list or an option list.
    if re.match(r"[-+*] |-|#\.? |\d+[.)] ", text):
        text = "\\" + text
    return text


def manpage_rst(roff, substitutions):
    """The reST of a man page: sections as headings, the OPTIONS section's
    tags as option directives (so :option:`--format` links to them), other
    tagged paragraphs as definition lists, examples as literal blocks."""
    for key, value in substitutions.items():
        roff = roff.replace("@%s@" % key, value)
    out = []
    paragraph = []
    section = None
    state = {"tag": None, "body": False, "example": None, "item": None}

    def indent():
        return "   " if state["body"] else ""

    def flush():
        if paragraph:
            text = _paragraph_text(paragraph)
            if text:
                out.append(indent() + text)
                out.append("")
            paragraph.clear()

    def end_item():
        flush()
        state["body"] = False
        state["item"] = None

    lines = roff.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if state["example"] is not None:
            if line.startswith(".EE"):
                block = state["example"]
                out.append(indent() + "::")
                out.append("")
                out.extend(indent() + "   " + _plain(b) for b in block)
                out.append("")
                state["example"] = None
            else:
                state["example"].append(line)
            continue
        if not line.startswith("."):
            paragraph.append(_inline(line))
            continue
        match = re.match(r"\.(\S+)\s*(.*)", line)
        name, rest = match.group(1), match.group(2)
        if name == "TH" or name.startswith('\\"'):
            continue
        if name == "SH":
            end_item()
            section = _plain(" ".join(_arguments(rest)))
            title = section.capitalize()
            out.extend([title, "-" * len(title), ""])
            if section == "OPTIONS":
                out.extend([".. program:: " + substitutions["PROGRAM"], ""])
            continue
        if name in ("PP", "LP", "P"):
            end_item()
            continue
        if name in ("RS", "RE"):
            flush()
            continue
        if name == "EX" or name == "nf":
            flush()
            state["example"] = []
            continue
        if name == "TP":
            end_item()
            tag_line = lines[i]
            i += 1
            if tag_line.startswith("."):
                tm = re.match(r"\.(\S+)\s*(.*)", tag_line)
                tag_plain = _macro_plain(tm.group(1), tm.group(2))
                tag_text = _macro_text(tm.group(1), tm.group(2))
            else:
                tag_plain, tag_text = _plain(tag_line), _inline(tag_line)
            if section == "OPTIONS":
                out.extend([".. option:: " + tag_plain, ""])
            else:
                out.append(tag_text)
            state["body"] = True
            continue
        if name == "IP":
            end_item()
            args = _arguments(rest)
            label = _plain(args[0]) if args else "-"
            paragraph.append(label)
            continue
        if name in ("B", "I", "BR", "RB", "IR", "RI", "IB", "BI"):
            paragraph.append(_macro_text(name, rest))
            continue
        raise ValueError("man page macro the site cannot render: ." + name)
    end_item()
    return "\n".join(out)


def _settings(directive):
    env = directive.state.document.settings.env
    return env, env.config


def _read_json(env, config, name):
    path = os.path.join(config.xelo_build_dir, *name)
    env.note_dependency(path)
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def _parse(directive, rst, source):
    node = nodes.section()
    node.document = directive.state.document
    nested_parse_with_titles(directive.state, StringList(rst.splitlines(), source), node)
    return node.children


class ManPage(Directive):
    required_arguments = 1

    def run(self):
        env, config = _settings(self)
        rel, path = env.relfn2path(self.arguments[0])
        env.note_dependency(rel)
        with open(path, encoding="utf-8") as f:
            roff = f.read()
        program = os.path.basename(path).split(".")[0]
        major, minor = config.release.split(".")[:2]
        substitutions = {"PROJECT_VERSION": config.release, "PROJECT_VERSION_MAJOR": major,
                         "PROJECT_VERSION_MINOR": minor, "PROGRAM": program}
        return _parse(self, manpage_rst(roff, substitutions), path)


# ---------------------------------------------------------------------------
# Tables from the catalogue.


def _table(header, rows, widths=None):
    """A list-table in reST."""
    out = [".. list-table::", "   :header-rows: 1", ""]
    if widths:
        out.insert(1, "   :widths: " + " ".join(str(w) for w in widths))
    for row in [header] + rows:
        first = True
        for cell in row:
            out.append(("   * - " if first else "     - ") + (cell if cell else ""))
            first = False
    out.append("")
    return out


def _literal(text):
    return "``%s``" % text if text else ""


def _modes(catalogue, mask):
    return " ".join(m for i, m in enumerate(catalogue["modes"]) if mask & (1 << i))


def _column(field):
    if field["repeat"] > 1:
        return "%s_1..%s_%d" % (field["name"], field["name"], field["repeat"])
    return field["name"]


def _variant_title(sensor, variant):
    title = sensor["sensor"]
    if variant["label"]:
        title += ", " + variant["label"]
    return title


class Columns(Directive):
    """Per sensor and variant: column, unit, long name and modes, as
    `xelo-decode --describe` prints them (both read the same C++ tables)."""

    def run(self):
        env, config = _settings(self)
        catalogue = _read_json(env, config, ["python", "xelo", "catalogue.json"])
        out = []
        for sensor in catalogue["sensors"]:
            title = "``%s``" % sensor["sensor"]
            out.extend([title, "^" * len(title), ""])
            for variant in sensor["variants"]:
                caption = _variant_title(sensor, variant)
                if not variant["classic"]:
                    caption += " (written only with ``--all-variants``)"
                out.extend([".. rubric:: " + caption, ""])
                rows = [[_literal(_column(f)), _literal(f["unit"]), f["long_name"],
                         _modes(catalogue, f["modes"])] for f in variant["fields"]]
                out.extend(_table(["column", "unit", "long name", "modes"], rows))
        return _parse(self, "\n".join(out), "catalogue.json")


_TYPE_SIZES = {"u8": 1, "i8": 1, "u16": 2, "i16": 2, "u32": 4, "i32": 4, "f32": 4, "f64": 8}
_TYPE_NAMES = {"u8": "uint8", "i8": "int8", "u16": "uint16", "i16": "int16", "u32": "uint32",
               "i32": "int32", "f32": "float32", "f64": "float64"}


class Framing(Directive):
    """The phase tags and the sensor tags, from the catalogue."""

    def run(self):
        env, config = _settings(self)
        catalogue = _read_json(env, config, ["python", "xelo", "catalogue.json"])
        out = ["The phases of a cycle, in their order, with the tag that opens each in a data",
               "file and the name the tidy and NetCDF reports give it:", ""]
        rows = [[_literal(tag), _literal(phase), "yes" if profile else "no"]
                for tag, phase, profile in zip(catalogue["phase_tags"], catalogue["phases"],
                                               catalogue["profile_phases"])]
        out.extend(_table(["tag", "phase", "profile phase (mode lines)"], rows))
        out.extend(["The acquisition modes, numbered as a sample's ``kind`` byte holds them:", ""])
        rows = [[str(i), _literal(mode)] for i, mode in enumerate(catalogue["modes"])]
        out.extend(_table(["kind", "mode"], rows))
        out.extend(["The sensor tags of the file names, in the order they are looked for, with",
                    "the library function that decodes each and the result codes of its",
                    "variants:", ""])
        rows = [[_literal(s["tag"]), _literal(s["function"]),
                 ", ".join("%d (%s)" % (v["code"], v["label"] or "the one variant")
                           for v in s["variants"])] for s in catalogue["sensors"]]
        out.extend(_table(["tag", "function", "result codes"], rows))
        return _parse(self, "\n".join(out), "catalogue.json")


class Layouts(Directive):
    """Per sensor variant, the result area: where each phase's count and
    samples lie, and each sample's bytes."""

    def run(self):
        env, config = _settings(self)
        catalogue = _read_json(env, config, ["python", "xelo", "catalogue.json"])
        layouts = {(layout["sensor"], layout["code"]): layout
                   for layout in _read_json(env, config, ["generated", "layouts.json"])}
        out = []
        for sensor in catalogue["sensors"]:
            title = "``%s``" % sensor["sensor"]
            out.extend([title, "^" * len(title), ""])
            for variant in sensor["variants"]:
                out.extend([".. rubric:: %s (result code %d)"
                            % (_variant_title(sensor, variant), variant["code"]), ""])
                out.extend(["A result area of %d bytes; each sample takes %d bytes."
                            % (variant["size"], variant["stride"]), ""])
                rows = [[phase, str(count), str(array), str(capacity)]
                        for phase, count, array, capacity in
                        zip(catalogue["phases"], variant["count_offset"], variant["array_offset"],
                            variant["capacity"])]
                out.extend(_table(["phase", "count at byte (int16)", "samples from byte",
                                   "samples at most"], rows))
                rows = [["0", "1", "uint8", _literal("kind"), "the sample's mode (table above)"],
                        ["1", "4", "uint32", _literal("time"), "the sample's time"]]
                for f in variant["fields"]:
                    size = _TYPE_SIZES[f["type"]] * f["repeat"]
                    what = f["long_name"]
                    if f["repeat"] > 1:
                        what += " (%d values)" % f["repeat"]
                    rows.append([str(f["offset"]), str(size), _TYPE_NAMES[f["type"]],
                                 _literal(f["name"]), what])
                out.extend(_table(["byte", "bytes", "type", "field", "what"], rows))
                layout = layouts.get((sensor["sensor"], variant["code"]))
                if layout:
                    members = ", ".join("``%s`` at %d (%d bytes)"
                                        % (m["name"], m["offset"], m["size"])
                                        for m in layout["members"])
                    out.extend(["The C++ struct of ``<xelo/layouts/%s.h>``, as the build checks "
                                "it: %s." % (sensor["sensor"], members), ""])
        return _parse(self, "\n".join(out), "catalogue.json")


# Markdown files outside docs/ that a page includes whole, by the page that
# holds them: links to them from other pages lead there.
INCLUDED_FROM_OUTSIDE = {"bench/README.md": "performance-diary"}


def _link_to_included(app, env, node, contnode):
    # MyST asks with the type "any" for its own links it cannot resolve.
    if node.get("reftype") not in ("myst", "any") or "reftarget" not in node:
        return None
    target, _, anchor = node["reftarget"].partition("#")
    here = os.path.dirname(env.doc2path(node["refdoc"]))
    path = os.path.relpath(os.path.normpath(os.path.join(here, target)),
                           os.path.dirname(env.srcdir))
    docname = INCLUDED_FROM_OUTSIDE.get(path.replace(os.sep, "/"))
    if docname is None:
        return None
    uri = app.builder.get_relative_uri(node["refdoc"], docname)
    if anchor:
        uri += "#" + anchor
    reference = nodes.reference("", "", internal=True, refuri=uri)
    reference += contnode
    return reference


def setup(app):
    app.connect("missing-reference", _link_to_included)
    app.add_config_value("xelo_build_dir", "", "env")
    app.add_directive("xelo-manpage", ManPage)
    app.add_directive("xelo-columns", Columns)
    app.add_directive("xelo-framing", Framing)
    app.add_directive("xelo-layouts", Layouts)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
