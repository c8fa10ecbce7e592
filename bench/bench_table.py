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
    header = ["what", "ratio", "goal", "figures"]
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(3)]
    lines = ["| " + " | ".join(h.ljust(w) for h, w in zip(header, widths + [0])).rstrip() + " |"]
    lines.append("|" + "|".join(["---", "---:", "---:", "---"]) + "|")
    for what, ratio, goal, note in rows:
        lines.append(f"| {what.ljust(widths[0])} | {ratio.rjust(widths[1])} | "
                     f"{goal.rjust(widths[2])} | {note} |")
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
