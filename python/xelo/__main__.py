"""python3 -m xelo plot FILE.hex... [-o OUT.png|.svg|.pdf]
python3 -m xelo section FILES|FOLDER --sensor sbe41 --field temperature -o OUT.png"""
import argparse
import os
import sys

from . import __version__
from ._decode import DecodeError
from ._library import LibraryError


def _default_output(path):
    base = path[:-len(".hex")] if path.endswith(".hex") else path
    return base + ".png"


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m xelo",
                                     description="Quick looks at decoded sensor files.")
    parser.add_argument("--version", action="version", version=f"xelo {__version__}")
    commands = parser.add_subparsers(dest="command", required=True)
    plot = commands.add_parser(
        "plot", help="draw the cycle and the profiles of the files of one cycle",
        description="Draws the cycle of the first file and the profiles of every file on "
                    "one page sharing the pressure axis.")
    plot.add_argument("files", nargs="+", metavar="FILE.hex")
    plot.add_argument("-o", "--output", metavar="OUT",
                      help="the picture (.png, .svg or .pdf); default: the first file's name "
                           "with .png for .hex")
    plot.add_argument("--library", metavar="FILE", help="the decoding library to use")
    plot.add_argument("--sensor", metavar="TAG",
                      help="decode every file as this sensor, whatever its name says")
    section = commands.add_parser(
        "section", help="draw a time x pressure section of one field of a float",
        description="Draws one field of one sensor over the cycles of a float: time across, "
                    "pressure down, the field in colour.")
    section.add_argument("files", nargs="+", metavar="FILES|FOLDER")
    section.add_argument("--sensor", default="sbe41", help="the sensor (default: sbe41)")
    section.add_argument("--field", default="temperature",
                         help="the field to draw (default: temperature)")
    section.add_argument("-o", "--output", metavar="OUT", required=True,
                         help="the picture (.png, .svg or .pdf)")
    section.add_argument("--phase", default="ascent",
                         help="the profiles to draw (default: ascent)")
    section.add_argument("--parallel", action="store_true",
                         help="decode the files as dask tasks on the active scheduler")
    section.add_argument("--library", metavar="FILE", help="the decoding library to use")
    args = parser.parse_args(argv)
    if args.command == "section":
        return _section(parser, args)

    output = args.output or _default_output(args.files[0])
    if os.path.splitext(output)[1].lower() not in (".png", ".svg", ".pdf"):
        parser.error(f"{output}: the picture must end in .png, .svg or .pdf")
    import matplotlib
    matplotlib.use("Agg")
    from ._plot import plot as draw
    try:
        figure = draw(args.files, library=args.library, sensor=args.sensor)
    except (DecodeError, LibraryError, ValueError) as e:
        print(f"xelo: {e}", file=sys.stderr)
        return 1
    except OSError as e:  # a file that cannot be read
        print(f"xelo: {e.filename}: {e.strerror}", file=sys.stderr)
        return 1
    try:
        figure.savefig(output, dpi=100)
    except OSError as e:
        print(f"xelo: cannot write {output}: {e.strerror or e}", file=sys.stderr)
        return 1
    print(output)
    return 0


def _section(parser, args):
    if os.path.splitext(args.output)[1].lower() not in (".png", ".svg", ".pdf"):
        parser.error(f"{args.output}: the picture must end in .png, .svg or .pdf")
    import matplotlib
    matplotlib.use("Agg")
    from ._section import section
    try:
        figure = section(args.files, sensor=args.sensor, field=args.field, phase=args.phase,
                         parallel=args.parallel, library=args.library)
    except (DecodeError, LibraryError, ValueError) as e:
        print(f"xelo: {e}", file=sys.stderr)
        return 1
    except OSError as e:  # a file or folder that cannot be read
        print(f"xelo: {e.filename}: {e.strerror}", file=sys.stderr)
        return 1
    try:
        figure.savefig(args.output, dpi=110)
    except OSError as e:
        print(f"xelo: cannot write {args.output}: {e.strerror or e}", file=sys.stderr)
        return 1
    print(args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
