"""make gallery: every sample's quick-look, drawn by the Python package, into
a folder with an index (README.md) that shows each picture.

    PYTHONPATH=build/python /usr/bin/python3 tools/gallery.py SAMPLES_DIR OUT_DIR
"""
import pathlib
import sys

import matplotlib

matplotlib.use("Agg")

import xelo  # noqa: E402 (after choosing the backend)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    samples, out = pathlib.Path(argv[1]), pathlib.Path(argv[2])
    out.mkdir(parents=True, exist_ok=True)
    index = ["# Quick-looks of the samples", "",
             "Drawn by `make gallery` with `python3 -m xelo plot`'s figure, one per "
             "sample file of `samples/`.", ""]
    failed = 0
    for path in sorted(samples.glob("*.hex")):
        picture = out / (path.stem + ".png")
        try:
            decoded = xelo.decode(path)
            xelo.plot(decoded, output=picture)
        except (xelo.DecodeError, OSError) as e:
            print(f"gallery: {path.name}: {e}", file=sys.stderr)
            failed += 1
            continue
        variant = f", {decoded.variant}" if decoded.variant else ""
        index += [f"## {path.name}", "", f"{decoded.sensor}{variant}", "",
                  f"![{path.name}]({picture.name})", ""]
        print(picture)
    (out / "README.md").write_text("\n".join(index), encoding="utf-8")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
