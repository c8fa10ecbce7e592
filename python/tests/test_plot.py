"""python3 -m xelo plot: a picture for every sample, several files on one
page, each format; bad input is a message and a failure status."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

import support
import xelo


def plot(*args):
    return subprocess.run([sys.executable, "-m", "xelo", "plot", *map(str, args)],
                          capture_output=True, text=True)


class PlotTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder)

    def test_a_png_for_every_sample(self):
        # In this interpreter (one matplotlib start for all); the other tests
        # run the command as a program.
        import matplotlib
        matplotlib.use("Agg")
        from xelo.__main__ import main
        for path in support.SAMPLES:
            with self.subTest(sample=path.name):
                out = self.folder / (path.stem + ".png")
                self.assertEqual(main(["plot", str(path), "-o", str(out)]), 0)
                self.assertEqual(out.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

    def test_files_of_one_cycle_on_one_page_in_each_format(self):
        samples = support.SOURCE / "samples"
        files = [samples / f"F1234_042_{s}.hex" for s in ("sbe41", "do", "suna", "ocr")]
        heads = {".png": b"\x89PNG", ".svg": b"<?xml", ".pdf": b"%PDF"}
        for suffix, head in heads.items():
            out = self.folder / ("cycle" + suffix)
            run = plot(*files, "-o", out)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(out.read_bytes()[:len(head)], head)
        figure = xelo.plot(files)
        # The cycle and one panel per varying field, all on one pressure axis.
        axes = [a for a in figure.axes if a.get_label() != "<colorbar>"]
        self.assertGreater(len(axes), 4)
        self.assertTrue(all(a.yaxis_inverted() for a in axes))

    def test_default_output_beside_the_first_file(self):
        data = self.folder / "F9_sbe41.hex"
        shutil.copy(support.SOURCE / "samples" / "F1234_042_sbe41.hex", data)
        run = plot(data)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue((self.folder / "F9_sbe41.png").is_file())

    def test_bad_input_is_a_message(self):
        broken = self.folder / "x_sbe41.hex"
        broken.write_bytes(b"\x02junk")
        run = plot(broken, "-o", self.folder / "x.png")
        self.assertEqual(run.returncode, 1)
        self.assertIn("The file is corrupted", run.stderr)
        self.assertNotIn("Traceback", run.stderr)
        self.assertFalse((self.folder / "x.png").exists())
        run = plot(broken, "-o", self.folder / "x.gif")
        self.assertEqual(run.returncode, 2)


if __name__ == "__main__":
    unittest.main()
