"""xelo-decode under the conditions a careful user meets sooner or later:
several processes, signals, dying workers, FIFOs, size limits, clashing
and repeated names, long names and a standard output that cannot be written.

Every case runs the real program in real processes, each with a time limit.
Usage: test_robustness.py XELO_DECODE SAMPLES_FOLDER
"""

import os
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
SAMPLES = None
LIMIT = 60  # seconds for any one run

ASCENT_AM = b"[ASCENT](AM)"
RECORD = struct.pack("<I", 1589529600) + bytes([0x0A, 0x00, 0x72, 0x17, 0xC1, 0x43, 0x07, 0x87])
# Opens with its own phase: one ascent record.
ONE = bytes([2]) + ASCENT_AM + RECORD
# Opens with a mode tag: its record goes where the previous file left off.
TWO = bytes([2]) + b"(AM)" + RECORD
# A small oxygen file of the samples: its report is a few hundred bytes.


def run(args, cwd=None, **kwargs):
    return subprocess.run([PROGRAM] + args, cwd=cwd, capture_output=True, timeout=LIMIT, **kwargs)


def reachable_by_others(path):
    """True when a user who owns nothing here can run `path`: every folder
    above it searchable by others, and the file executable by them."""
    path = os.path.abspath(path)
    if not os.stat(path).st_mode & stat.S_IXOTH:
        return False
    folder = os.path.dirname(path)
    while True:
        if not os.stat(folder).st_mode & stat.S_IXOTH:
            return False
        parent = os.path.dirname(folder)
        if parent == folder:
            return True
        folder = parent


def still_running(pid):
    """True while `pid` is a process that has not ended (a zombie has)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except FileNotFoundError:
        return False
    return stat[stat.rfind(")") + 2] != "Z"


def temporaries(folder):
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.join(root, n) for n in names if n.endswith(".tmp")]
    return found


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Folder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="xelo-robust-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def many_files(self, folder, count):
        """`count` copies of the sample files, each with an old report."""
        os.makedirs(folder, exist_ok=True)
        # The samples that give a report.
        sources = sorted(n for n in os.listdir(SAMPLES)
                         if n.endswith(".hex") and os.path.exists(os.path.join(SAMPLES, n[:-3] + "csv")))
        for i in range(count):
            name = sources[i % len(sources)]
            target = os.path.join(folder, "c%05d_%s" % (i, name))
            shutil.copyfile(os.path.join(SAMPLES, name), target)
            write(target[:-3] + "csv", b"OLD\n")
        return folder

    def start_and_wait_for_temporaries(self, args, folder, **kwargs):
        """Starts a run and returns it once it has a temporary file in `folder`."""
        process = subprocess.Popen([PROGRAM] + args, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True, **kwargs)
        self.addCleanup(self.kill_group, process)
        deadline = time.monotonic() + LIMIT
        while not temporaries(folder):
            self.assertIsNone(process.poll(), "the run ended before it wrote a temporary file")
            self.assertLess(time.monotonic(), deadline, "no temporary file appeared")
            time.sleep(0.002)
        return process

    @staticmethod
    def kill_group(process):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(timeout=LIMIT)

    def expect_reports_old_or_whole(self, folder, reference):
        """Every report is its old text or the whole new report: none is lost or cut."""
        for name in os.listdir(folder):
            if name.endswith(".csv"):
                text = read(os.path.join(folder, name))
                self.assertIn(text, (b"OLD\n", read(os.path.join(reference, name))), name)


class Parallel(Folder):
    def test_any_number_of_workers_writes_what_one_writes(self):
        data = self.path("data")
        os.makedirs(data)
        for name in os.listdir(SAMPLES):
            if name.endswith(".hex"):
                shutil.copyfile(os.path.join(SAMPLES, name), os.path.join(data, name))
        # A cycle sent in two files, the second carried over from the first,
        # in several places of the list, so that workers would split them.
        inputs = [data]
        for k in range(6):
            write(os.path.join(data, "p%d_one_sbe41.hex" % k), ONE)
            write(os.path.join(data, "p%d_two_sbe41.hex" % k), TWO)
        runs = {}
        for jobs in ("1", "4", "3"):
            out = self.path("out" + jobs)
            os.makedirs(out)
            r = run(["-j", jobs, "--format", "classic,tidy", "-o", out] + inputs)
            runs[jobs] = (r.returncode, r.stdout.replace(out.encode(), b"OUT"),
                          r.stderr.replace(out.encode(), b"OUT"),
                          {n: read(os.path.join(out, n)) for n in sorted(os.listdir(out))})
        self.assertIn(b"[ASCENT]", runs["1"][3]["p3_two_sbe41.csv"])
        self.assertGreater(len(runs["1"][3]), 40)
        for jobs in ("4", "3"):
            self.assertEqual(runs[jobs][0], runs["1"][0], jobs)
            self.assertEqual(runs[jobs][1], runs["1"][1], jobs)
            self.assertEqual(runs[jobs][2], runs["1"][2], jobs)
            self.assertEqual(sorted(runs[jobs][3]), sorted(runs["1"][3]), jobs)
            for name, text in runs["1"][3].items():
                self.assertEqual(runs[jobs][3][name], text, "%s with -j %s" % (name, jobs))

    def test_a_pair_split_over_two_workers_reads_on(self):
        write(self.path("one_sbe41.hex"), ONE)
        write(self.path("two_sbe41.hex"), TWO)
        for jobs in ("1", "2"):
            r = run(["-j", jobs, "one_sbe41.hex", "two_sbe41.hex"], cwd=self.dir)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertTrue(read(self.path("two_sbe41.csv")).startswith(b"[ASCENT]\r\n(AM)\r\n"),
                            jobs)


class NotRegularFiles(Folder):
    def test_a_fifo_is_refused_without_waiting(self):
        os.mkfifo(self.path("f_do.hex"))
        shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), self.path("a_do.hex"))
        shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), self.path("b_do.hex"))
        alone = run(["f_do.hex"], cwd=self.dir)
        self.assertEqual(alone.returncode, 1)
        self.assertEqual(alone.stderr, b"File open error: Not a regular file\n")
        for jobs in ("1", "2"):
            batch = run(["-j", jobs, "a_do.hex", "f_do.hex", "b_do.hex"], cwd=self.dir)
            self.assertEqual(batch.returncode, 1)
            self.assertIn(b"f_do.hex: File open error: Not a regular file\n", batch.stderr)
            self.assertIn(b"b_do.hex: Report: b_do.csv\n", batch.stdout)


class Signals(Folder):
    def reference(self, count):
        reference = self.many_files(self.path("reference"), count)
        r = run(["-j", "2", "--quiet", reference])
        self.assertEqual(r.returncode, 0)
        return reference

    def test_a_stopped_run_removes_its_temporary_files(self):
        reference = self.reference(600)
        for number, (sig, jobs) in enumerate([(signal.SIGINT, "2"), (signal.SIGTERM, "2"),
                                              (signal.SIGHUP, "2"), (signal.SIGTERM, "1")]):
            folder = self.many_files(self.path("run%d" % number), 600)
            process = self.start_and_wait_for_temporaries(
                ["-j", jobs, "--format", "classic,tidy", folder], folder)
            os.killpg(process.pid, sig) if sig == signal.SIGINT else process.send_signal(sig)
            self.assertEqual(process.wait(timeout=LIMIT), -sig, sig)
            # The workers are gone with it, and left nothing behind.
            time.sleep(0.2)
            self.assertEqual(temporaries(folder), [], sig)
            self.expect_reports_old_or_whole(folder, reference)

    def test_a_closed_standard_output_stops_the_run_cleanly(self):
        reference = self.reference(600)
        folder = self.many_files(self.path("piped"), 600)
        for jobs in ("1", "2"):
            process = subprocess.Popen([PROGRAM, "-j", jobs, folder], stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
            self.addCleanup(self.kill_group, process)
            process.stdout.readline()  # as "| head -1" does
            process.stdout.close()
            self.assertEqual(process.wait(timeout=LIMIT), -signal.SIGPIPE)
            time.sleep(0.2)
            self.assertEqual(temporaries(folder), [])
            self.expect_reports_old_or_whole(folder, reference)

    def test_the_next_run_removes_what_a_killed_run_left(self):
        folder = self.many_files(self.path("killed"), 600)
        process = self.start_and_wait_for_temporaries(["-j", "2", folder], folder)
        with open("/proc/%d/task/%d/children" % (process.pid, process.pid)) as f:
            workers = [int(p) for p in f.read().split()]
        os.killpg(process.pid, signal.SIGKILL)
        process.wait(timeout=LIMIT)
        # The workers take their own time to die on a loaded machine; while
        # one still runs, its temporary files are rightly its own.
        deadline = time.monotonic() + LIMIT
        while any(still_running(pid) for pid in workers):
            self.assertLess(time.monotonic(), deadline, "a killed worker goes on running")
            time.sleep(0.01)
        left = temporaries(folder)
        self.assertNotEqual(left, [])
        for name in left:
            self.assertRegex(os.path.basename(name), r"\.xelo-[0-9]+-[0-9]+\.tmp$")
        # A running process's temporary file is its own.
        live = os.path.join(folder, "c00000_F1234_042_crover.csv.xelo-%d-0.tmp" % os.getpid())
        write(live, b"mine")
        shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), os.path.join(folder, "z_do.hex"))
        r = run([os.path.join(folder, "z_do.hex")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(temporaries(folder), [live])

    def test_workers_die_with_their_parent(self):
        folder = self.many_files(self.path("orphans"), 1500)
        process = self.start_and_wait_for_temporaries(["-j", "2", folder], folder)
        process.send_signal(signal.SIGTERM)  # the parent alone
        self.assertEqual(process.wait(timeout=LIMIT), -signal.SIGTERM)
        # Nothing of the run lives on in its process group.
        deadline = time.monotonic() + 5
        while True:
            try:
                os.killpg(process.pid, 0)
            except ProcessLookupError:
                break
            self.assertLess(time.monotonic(), deadline, "a worker outlived its parent")
            time.sleep(0.01)
        self.assertEqual(temporaries(folder), [])


class Workers(Folder):
    def test_a_killed_worker_keeps_what_it_wrote_and_leaves_nothing(self):
        reference = self.many_files(self.path("reference"), 1500)
        self.assertEqual(run(["-j", "2", "--quiet", reference]).returncode, 0)
        folder = self.many_files(self.path("killed"), 1500)
        with open(self.path("out.txt"), "wb") as out:
            process = subprocess.Popen([PROGRAM, "-j", "2", folder], stdout=out,
                                       stderr=subprocess.PIPE, start_new_session=True)
            self.addCleanup(self.kill_group, process)
            deadline = time.monotonic() + LIMIT
            while not temporaries(folder):
                self.assertIsNone(process.poll(), "the run ended before it wrote a temporary file")
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.002)
            with open("/proc/%d/task/%d/children" % (process.pid, process.pid)) as f:
                workers = [int(p) for p in f.read().split()]
            self.assertEqual(len(workers), 2)
            os.kill(workers[0], signal.SIGKILL)
            _, err = process.communicate(timeout=LIMIT)
        self.assertEqual(process.returncode, 1)
        self.assertIn(b"Not decoded: its decoding process was stopped by signal 9", err)
        self.assertEqual(temporaries(folder), [])
        # What was said to be written is written whole.
        written = 0
        for line in read(self.path("out.txt")).splitlines():
            if b": Report: " in line:
                report = line.split(b": Report: ")[1].decode()
                self.assertEqual(read(report), read(os.path.join(reference, os.path.basename(report))))
                written += 1
        self.assertGreater(written, 0)
        self.expect_reports_old_or_whole(folder, reference)


    def test_a_worker_killed_during_its_commit_answers_for_what_it_replaced(self):
        reference = self.many_files(self.path("reference"), 1200)
        self.assertEqual(run(["-j", "2", "--quiet", reference]).returncode, 0)
        folder = self.many_files(self.path("killed"), 1200)
        first = sorted(n for n in os.listdir(folder) if n.endswith(".csv"))[0]
        with open(self.path("out.txt"), "wb") as out:
            process = subprocess.Popen([PROGRAM, "-j", "2", folder], stdout=out,
                                       stderr=subprocess.PIPE, start_new_session=True)
            self.addCleanup(self.kill_group, process)
            deadline = time.monotonic() + LIMIT
            # The first file's worker commits its files in one pass: once the
            # first report is new, the others follow within milliseconds.
            while read(os.path.join(folder, first)) == b"OLD\n":
                self.assertIsNone(process.poll(), "the run ended before it replaced a report")
                self.assertLess(time.monotonic(), deadline)
            with open("/proc/%d/task/%d/children" % (process.pid, process.pid)) as f:
                for worker in f.read().split():
                    os.kill(int(worker), signal.SIGKILL)
            _, err = process.communicate(timeout=LIMIT)
        self.assertEqual(temporaries(folder), [])
        listed = set()
        for line in read(self.path("out.txt")).splitlines():
            if b": Report: " in line:
                listed.add(os.path.basename(line.split(b": Report: ")[1].decode()))
        self.assertIn(first, listed)
        not_decoded = {os.path.basename(line.split(b": Not decoded")[0].decode())
                       for line in err.splitlines() if b": Not decoded" in line}
        # Every report that is new was said to be written, and no file is
        # said both to be written and not decoded.
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".csv"):
                continue
            text = read(os.path.join(folder, name))
            if text != b"OLD\n":
                self.assertEqual(text, read(os.path.join(reference, name)), name)
                self.assertIn(name, listed, "a new report was not listed as written")
            else:
                self.assertNotIn(name, listed, "an old report was listed as written")
        self.assertFalse({n[:-3] + "csv" for n in not_decoded} & listed)


class WorkersThatCannotStart(Folder):
    def test_the_files_of_workers_that_cannot_start_are_decoded_all_the_same(self):
        folder = self.many_files(self.path("few"), 200)
        os.chmod(self.dir, 0o777)
        os.chmod(folder, 0o777)
        serial = run(["-j", "1", folder])
        self.assertEqual(serial.returncode, 0, serial.stderr)
        nobody = 65534
        if os.geteuid() == 0 and not reachable_by_others(PROGRAM):
            self.skipTest(f"{PROGRAM} is not reachable by an unprivileged user "
                          "(a folder above it is private)")

        def limited(processes):
            def apply():
                # The process limit holds only for a user without privileges.
                if os.geteuid() == 0:
                    os.setgroups([])
                    os.setgid(nobody)
                    os.setuid(nobody)
                resource.setrlimit(resource.RLIMIT_NPROC, (processes, processes))
            return apply

        # One process: no worker starts; two: one of four starts. (The
        # sanitizers' leak check needs a process of its own at exit, which the
        # limit forbids: it is off here, the address checks stay on.)
        quiet_leaks = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        for processes in (1, 2):
            r = run(["-j", "4", folder], preexec_fn=limited(processes), env=quiet_leaks)
            self.assertEqual(r.returncode, 0, (processes, r.stderr[:300]))
            self.assertEqual(r.stdout, serial.stdout, processes)
            self.assertEqual(r.stderr, b"")


def as_nobody():
    """Root runs the program as a user without privileges, for whom
    permissions hold."""
    if os.geteuid() == 0:
        os.setgroups([])
        os.setgid(65534)
        os.setuid(65534)


class Folders(Folder):
    def test_a_folder_that_cannot_be_read_or_searched_says_why(self):
        if os.geteuid() == 0 and not reachable_by_others(PROGRAM):
            self.skipTest(f"{PROGRAM} is not reachable by an unprivileged user")
        os.chmod(self.dir, 0o755)
        # The same bits for the owner and for others: root's test runs the
        # program as another user.
        for mode, name in ((0o303, "unreadable"), (0o606, "unsearchable")):
            os.mkdir(self.path(name))
            shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), self.path(name, "x_do.hex"))
            os.chmod(self.path(name), mode)
            self.addCleanup(os.chmod, self.path(name), 0o700)
            r = run([name], cwd=self.dir, preexec_fn=as_nobody)
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stderr, name.encode() + b": Cannot read this folder: Permission denied\n")


    def test_a_walk_has_no_depth_limit(self):
        # Folders nested deeper than the longest path the system opens.
        os.mkdir(self.path("top"))
        shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), self.path("top", "a_do.hex"))
        level = os.open(self.path("top"), os.O_RDONLY | os.O_DIRECTORY)
        parts = ["top"]
        while len("/".join(parts)) <= 4200:
            name = "d%02d" % len(parts) + "x" * 200
            os.mkdir(name, dir_fd=level)
            deeper = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=level)
            os.close(level)
            level = deeper
            parts.append(name)
        with open(os.open("deep_do.hex", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=level), "wb") as f:
            f.write(read(os.path.join(SAMPLES, "F1234_042_do.hex")))
        os.close(level)
        deep = "/".join(parts + ["deep_do.hex"]).encode()
        r = run(["-r", "top"], cwd=self.dir)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"top/a_do.hex: Report: top/a_do.csv\n", r.stdout)
        # Found, and named with the reason it cannot be decoded.
        self.assertEqual(r.stderr,
                         deep + b": The file name is too long (1024 characters or more)\n")
        self.assertEqual(temporaries(self.path("top")), [])


class Limits(Folder):
    def test_a_report_over_the_file_size_limit_fails_alone(self):
        big = "F1234_042_sbe41.hex"  # its report is about 58 kB
        small = "F1234_042_do.hex"
        for name in (small, big):
            shutil.copyfile(os.path.join(SAMPLES, name), self.path(name))
        write(self.path("F1234_042_sbe41.csv"), b"OLD\n")
        limit = 30 * 1024

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        r = run(["-j", "1", small, big], cwd=self.dir, preexec_fn=limited)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b'F1234_042_sbe41.hex: Cannot write file "F1234_042_sbe41.csv": '
                      b"File too large\n", r.stderr)
        self.assertEqual(read(self.path("F1234_042_sbe41.csv")), b"OLD\n")
        self.assertEqual(read(self.path("F1234_042_do.csv")),
                         read(os.path.join(SAMPLES, "F1234_042_do.csv")))
        self.assertEqual(temporaries(self.dir), [])

    def test_a_legal_report_name_is_always_writable(self):
        for length in (240, 249, 255):
            name = "x" * (length - len("_do.hex")) + "_do.hex"
            shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), self.path(name))
            r = run([name], cwd=self.dir)
            self.assertEqual(r.returncode, 0, (length, r.stderr))
            self.assertEqual(read(self.path(name[:-3] + "csv")),
                             read(os.path.join(SAMPLES, "F1234_042_do.csv")))
        self.assertEqual(temporaries(self.dir), [])


class FullSpool(Folder):
    """--combine keeps the decoded samples in a temporary file in TMPDIR until
    the reports are written: a full folder or the file size limit leaves
    them in memory, and the reports are those of an unhindered run."""

    CYCLES = 150

    def float_folder(self):
        folder = self.path("float")
        os.mkdir(folder)
        source = os.path.join(SAMPLES, "float", "F5678_001_sbe41.hex")
        for cycle in range(1, self.CYCLES + 1):
            shutil.copyfile(source, os.path.join(folder, "F9_%03d_sbe41.hex" % cycle))
        return folder

    def small_tmpfs(self, size):
        """A tmpfs of `size` mounted for the test; skips where mounting is
        impossible (not root, or no right to mount here)."""
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root")
        mount = self.path("tmpfs")
        os.mkdir(mount)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", mount],
                                 capture_output=True, timeout=LIMIT)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: " + mounted.stderr.decode(errors="replace"))
        self.addCleanup(subprocess.run, ["umount", "-l", mount], timeout=LIMIT)
        return mount

    @staticmethod
    def rows(path):
        """The sample rows of a tidy report (its comment lines name the run)."""
        return [line for line in read(path).splitlines() if not line.startswith(b"#")]

    def test_a_full_temporary_folder_keeps_the_samples_in_memory(self):
        folder = self.float_folder()
        os.mkdir(self.path("reference"))
        r = run(["--combine", "float", "--format", "tidy", "-o", self.path("reference"), folder])
        self.assertEqual(r.returncode, 0, r.stderr)
        expected = self.rows(self.path("reference", "F9_sbe41.tidy.csv"))
        self.assertGreater(len(expected), self.CYCLES)
        mount = self.small_tmpfs("64k")
        for jobs in ("1", "2"):
            out = self.path("out" + jobs)
            os.mkdir(out)
            r = run(["-j", jobs, "--combine", "float", "--format", "tidy", "-o", out, folder],
                    env=dict(os.environ, TMPDIR=mount))
            self.assertEqual(r.returncode, 0, (jobs, r.stderr))
            self.assertEqual(r.stderr, b"")
            self.assertEqual(self.rows(os.path.join(out, "F9_sbe41.tidy.csv")), expected)
            self.assertEqual(os.listdir(mount), [])

    def test_the_file_size_limit_keeps_the_samples_in_memory(self):
        # Each cycle's file (about 64 kB, with the room its write checks for)
        # is below the limit; the samples of all the cycles together are
        # about 2.7 MB in the temporary file, far above it.
        folder = self.float_folder()
        limit = 1024 * 1024

        def limited():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        os.mkdir(self.path("reference"))
        r = run(["--combine", "cycle", "-o", self.path("reference"), folder])
        self.assertEqual(r.returncode, 0, r.stderr)
        for jobs in ("1", "2"):
            out = self.path("out" + jobs)
            os.mkdir(out)
            r = run(["-j", jobs, "--combine", "cycle", "-o", out, folder], preexec_fn=limited)
            self.assertEqual(r.returncode, 0, (jobs, r.stderr))
            self.assertEqual(r.stderr, b"")
            self.assertEqual(sorted(os.listdir(out)), sorted(os.listdir(self.path("reference"))))
            ncdump = shutil.which("ncdump")
            if ncdump:
                for name in ("F9_001.nc", "F9_%03d.nc" % self.CYCLES):
                    dumps = [subprocess.run([ncdump, os.path.join(where, name)],
                                            capture_output=True, timeout=LIMIT).stdout
                             for where in (self.path("reference"), out)]
                    # The data and the attributes, but the time of writing.
                    same = [[line for line in d.splitlines() if b"date_created" not in line
                             and b"history" not in line] for d in dumps]
                    self.assertEqual(same[0], same[1], name)


class AllOrNothing(Folder):
    def test_a_file_whose_report_cannot_be_written_keeps_all_its_old_reports(self):
        shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), self.path("x_do.hex"))
        write(self.path("x_do.csv"), b"OLD\n")
        os.mkdir(self.path("x_do.tidy.csv"))
        for jobs in ("1", "2"):
            r = run(["-j", jobs, "--format", "classic,tidy", "x_do.hex", "x_do.hex"], cwd=self.dir)
            self.assertEqual(r.returncode, 1)
            self.assertIn(b'Cannot write file "x_do.tidy.csv": Is a directory '
                          b'(the old report "x_do.csv" is kept)\n', r.stderr)
            self.assertEqual(read(self.path("x_do.csv")), b"OLD\n")
        # Without an old report, the other report is not left half of a pair.
        os.remove(self.path("x_do.csv"))
        r = run(["--format", "classic,tidy", "x_do.hex"], cwd=self.dir)
        self.assertEqual(r.returncode, 1)
        self.assertFalse(os.path.exists(self.path("x_do.csv")))
        self.assertEqual(temporaries(self.dir), [])


class Names(Folder):
    def test_reports_of_different_formats_never_clash(self):
        os.mkdir(self.path("c"))
        write(self.path("c", "x_do.hex"), read(os.path.join(SAMPLES, "F1234_042_do.hex")))
        write(self.path("c", "x_do.tidy.hex"), read(os.path.join(SAMPLES, "F1234_043_do.hex")))
        for jobs in ("1", "2"):
            r = run(["-j", jobs, "--format", "classic,tidy", "c/x_do.hex", "c/x_do.tidy.hex"],
                    cwd=self.dir)
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stderr, b'c/x_do.tidy.hex: Not decoded: its report '
                             b'"c/x_do.tidy.csv" would replace the report of "c/x_do.hex" '
                             b'(decode it in another call, or with another -o folder)\n')
            self.assertEqual(r.stdout.count(b"Report: c/x_do.tidy.csv"), 1)

    def test_a_file_is_decoded_once_however_it_is_spelled(self):
        os.mkdir(self.path("a"))
        shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), self.path("a", "x_do.hex"))
        r = run(["a/x_do.hex", "./a/x_do.hex", "a//x_do.hex", "a"], cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.count(b"Report:"), 1)
        for spelled in (b"./a/x_do.hex", b"a//x_do.hex", b"a/x_do.hex"):
            self.assertIn(spelled + b': Decoded once: the same file as "a/x_do.hex"\n', r.stderr)

    def test_control_bytes_in_a_name_are_quoted(self):
        name = "a\nb_do.hex"
        shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), self.path(name))
        shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), self.path("c_do.hex"))
        r = run([name, "c_do.hex"], cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b'"a\\nb_do.hex": Report: "a\\nb_do.csv"\n', r.stdout)
        for line in r.stdout.splitlines():
            self.assertTrue(line.startswith(b'"a\\nb_do.hex": ') or line.startswith(b"c_do.hex: "),
                            line)

    def test_control_bytes_in_names_inside_messages_are_escaped(self):
        name = "a\nb_do.hex"
        shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), self.path(name))
        shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), self.path("a\nb_do.tidy.hex"))
        os.mkdir(self.path("c\x1b_do.csv"))
        shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), self.path("c\x1b_do.hex"))
        cases = [  # arguments, status, a line the run must print on stderr
            ([name, "./" + name], 0,
             b'"./a\\nb_do.hex": Decoded once: the same file as "a\\nb_do.hex"'),
            (["--format", "classic,tidy", name, "a\nb_do.tidy.hex"], 1,
             b'"a\\nb_do.tidy.hex": Not decoded: its report "a\\nb_do.tidy.csv" would replace '
             b'the report of "a\\nb_do.hex" (decode it in another call, or with another -o folder)'),
            (["c\x1b_do.hex", name], 1,
             b'"c\\x1b_do.hex": Cannot write file "c\\x1b_do.csv": Is a directory'),
            (["-o", "no\nsuch", name], 2,
             b'xelo-decode: the output folder "no\\nsuch" does not exist (create it first)'),
        ]
        for arguments, status, expected in cases:
            with self.subTest(arguments=arguments):
                r = run(arguments, cwd=self.dir)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(expected, r.stderr.splitlines())
                # No name breaks a line: each line starts with a (quoted) name
                # or the program's own.
                for line in r.stdout.splitlines() + r.stderr.splitlines():
                    self.assertRegex(line, rb'^("[^"\n]*"|xelo-decode|Usage|Try)[: ]', line)


class Messages(Folder):
    def test_output_folder_and_format_options(self):
        write(self.path("afile"), b"")
        shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), self.path("x_do.hex"))
        for folder in ("/dev/null", "afile"):
            r = run(["-o", folder, "x_do.hex"], cwd=self.dir)
            self.assertEqual(r.returncode, 2)
            self.assertEqual(r.stderr.splitlines()[0],
                             b'xelo-decode: the output folder "%s" is not a folder' % folder.encode())
        r = run(["--output-dir=", "x_do.hex"], cwd=self.dir)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"empty", r.stderr.splitlines()[0])
        r = run(["--format", "tidy", "--format", "classic", "x_do.hex"], cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.exists(self.path("x_do.csv")))
        self.assertTrue(os.path.exists(self.path("x_do.tidy.csv")))

    def test_a_standard_output_that_cannot_be_written_fails_the_run(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full here")
        shutil.copyfile(os.path.join(SAMPLES, "F1234_042_do.hex"), self.path("x_do.hex"))
        for args in (["x_do.hex"], ["-j", "2", "x_do.hex", "x_do.hex"], ["--list-sensors"]):
            with open("/dev/full", "wb") as full:
                r = subprocess.run([PROGRAM] + args, cwd=self.dir, stdout=full,
                                   stderr=subprocess.PIPE, timeout=LIMIT)
            self.assertEqual(r.returncode, 1, args)
            self.assertIn(b"xelo-decode: write error: No space left on device\n", r.stderr)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv[1])
    SAMPLES = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
