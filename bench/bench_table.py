#!/usr/bin/python3
"""make bench: runs every benchmark of the project, shows each one's own
output as it comes, and ends with one table of all the ratios they measured
("ratio: WHAT | RATIO | GOAL | NOTE" lines), with this machine and the date,
ready for the README.

    bench_table.py BUILD_DIR SAMPLES_DIR
"""
import datetime
import os
import platform
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The figures before the start-up, per-file and Python read work, measured on
# a machine of the same kind (2 cores, idle), for the column "before": the
# whole file in memory and on disk (then at the default build type),
# --version against /bin/true (4 ms against 2 ms), xelo.read of the largest
# sample (6.0 ms against 5.2 ms), xelo.open_dataset (9.7 to 11.7 ms against
# 14.7 to 15.7 ms), the batches (the README's run).
BEFORE = {
    "xelo-decode vs snprintf program, largest SBE41, in memory": "3.80x",
    "xelo-decode vs snprintf program, largest SBE41, on disk": "2.5x",
    "xelo-decode --version vs /bin/true": "2.0x",
    "xelo.read vs pd.read_csv, largest sample": "0.87x",
    "xelo.open_dataset vs xr.open_dataset(...).load(), every sample (least)": "1.3x",
    "-j 2 vs -j 1, 1000 files in memory": "1.69x",
    "-j 2 vs -j 1, 1000 files on disk": "1.10x",
}


def machine():
    """"2-core x86_64 (AMD EPYC ...), Debian GNU/Linux 12, 23 GB"."""
    model = platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    system = platform.system()
    try:
        with open("/etc/os-release") as f:
            for line in f:
                if line.startswith("PRETTY_NAME="):
                    system = line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    memory = ""
    try:
        pages = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")
        memory = f", {round(pages / 2**30)} GB"
    except (ValueError, OSError):
        pass
    return f"{os.cpu_count()}-core {model}, {system}{memory}"


def run(argv):
    """Runs one benchmark, its output passed on line by line; its ratio
    lines, and whether it succeeded."""
    print(f"\n$ {' '.join(argv)}", flush=True)
    ratios = []
    with subprocess.Popen(argv, stdout=subprocess.PIPE, text=True) as process:
        for line in process.stdout:
            sys.stdout.write(line)
            sys.stdout.flush()
            if line.startswith("ratio: "):
                fields = [f.strip() for f in line[len("ratio: "):].split("|")]
                if len(fields) == 4:
                    ratios.append(fields)
    return ratios, process.returncode == 0


def table(rows):
    rows = [[what, BEFORE.get(what, "-"), ratio, goal, note]
            for what, ratio, goal, note in rows]
    header = ["what", "before", "now", "goal", "figures"]
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(4)]
    lines = ["| " + " | ".join(h.ljust(w) for h, w in zip(header, widths + [0])).rstrip() + " |"]
    lines.append("|" + "|".join(["---", "---:", "---:", "---:", "---"]) + "|")
    for what, before, ratio, goal, note in rows:
        lines.append(f"| {what.ljust(widths[0])} | {before.rjust(widths[1])} | "
                     f"{ratio.rjust(widths[2])} | {goal.rjust(widths[3])} | {note} |")
    return "\n".join(lines)


def main():
    build, samples = sys.argv[1:3]
    bin_dir = os.path.join(build, "bin")
    decode = os.path.join(bin_dir, "xelo-decode")
    python = "/usr/bin/python3"
    runs = [
        [os.path.join(bin_dir, "xelo_bench")],
        ["sh", os.path.join(HERE, "batch_bench.sh"), decode,
         os.path.join(samples, "F1234_042_sbe41.hex")],
        [python, os.path.join(HERE, "read_bench.py"), decode, os.path.join(build, "python"),
         samples],
        [python, os.path.join(HERE, "float_bench.py"), decode, os.path.join(build, "python"),
         os.path.join(samples, "float", "F5678_001_sbe41.hex")],
    ]
    rows, failed = [], []
    for argv in runs:
        ratios, ok = run(argv)
        rows += ratios
        if not ok:
            failed.append(os.path.basename(argv[1] if argv[0] in ("sh", python) else argv[0]))
    when = datetime.date.today().isoformat()
    print(f"\nmake bench, {when}, {machine()}; wall-time ratios of one run, larger is "
          "faster unless the goal says at most")
    print(table(rows) if rows else "(no ratio was measured)")
    if failed:
        print("failed: " + ", ".join(failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
