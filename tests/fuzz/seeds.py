#!/usr/bin/env python3
"""Seeds of the fuzz targets from real exports, and the summary of a run.

  seeds.py cells FOLDER CSV...        References cells of Scopus CSV exports
  seeds.py references FOLDER RIS...   single references of RIS and WoS exports
  seeds.py tables FILE RUN_FOLDER     a run's ti, cr, rpys, median, ti.dbt as one input
  seeds.py summary LOGS CORPUS CRASHES TARGET   one line of figures
"""
import csv
import glob
import os
import re
import sys

SEPARATOR = b"@@TABLE@"  # tests/fuzz/entries.h


def cells(folder, exports):
    csv.field_size_limit(1 << 30)
    for path in exports:
        with open(path, newline="", encoding="utf-8-sig", errors="replace") as f:
            rows = csv.reader(f)
            header = next(rows, [])
            if "References" not in header:
                continue
            at = header.index("References")
            for n, row in enumerate(rows):
                if n >= 12:
                    break
                if at < len(row) and row[at]:
                    name = "%s-%d" % (os.path.basename(path), n)
                    with open(os.path.join(folder, name), "wb") as out:
                        out.write(row[at].encode("utf-8")[:16384])


def references(folder, exports):
    taken = 0
    for path in exports:
        inside = False
        kept = 0
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.rstrip("\r\n")
                if line.startswith("N1  - References: "):
                    inside, line = True, line[len("N1  - References: "):]
                elif re.match(r"^[A-Z][A-Z0-9]  - ", line):
                    inside = False
                if inside and line and kept < 25:
                    name = "%s-%d" % (os.path.basename(path), kept)
                    with open(os.path.join(folder, name), "wb") as out:
                        out.write(line.rstrip("; ").encode("utf-8"))
                    kept += 1
                    taken += 1
    wos = ["Marx W, 2014, J ASSOC INF SCI TEC, V65, P751, DOI 10.1002/asi.23089",
           "Marx W, (2014) J ASSOC INF SCI TEC, V65, P751",
           "[Anonymous], 2009, NATURE, V458, P1"]
    for n, text in enumerate(wos):
        with open(os.path.join(folder, "wos-%d" % n), "wb") as out:
            out.write(text.encode())


def tables(out_path, run_folder):
    parts = []
    for name in ("ti.dbf", "cr.dbf", "rpys.dbf", "median.dbf", "ti.dbt"):
        path = os.path.join(run_folder, name)
        if not os.path.exists(path):
            return
        with open(path, "rb") as f:
            parts.append(f.read())
    data = SEPARATOR.join(parts)
    if len(data) <= 65536:
        with open(out_path, "wb") as out:
            out.write(data)


def summary(logs, corpus, crashes, target):
    executions = rate = edges = 0
    for log in glob.glob(os.path.join(logs, "fuzz-*.log")):
        text = open(log, errors="replace").read()
        m = re.findall(r"stat::number_of_executed_units: (\d+)", text)
        if m:
            executions += int(m[-1])
        m = re.findall(r"stat::average_exec_per_sec: +(\d+)", text)
        if m:
            rate += int(m[-1])
        m = re.findall(r" cov: (\d+)", text)
        if m:
            edges = max(edges, int(m[-1]))
    jobs = len(glob.glob(os.path.join(logs, "fuzz-*.log"))) or 1
    cpu = 0.0
    try:
        cpu = sum(float(x) for x in open(os.path.join(logs, "cpu-seconds")).read().split()[-2:])
    except (OSError, ValueError):
        pass
    size = len(os.listdir(corpus)) if os.path.isdir(corpus) else 0
    found = len(os.listdir(crashes)) if os.path.isdir(crashes) else 0
    per_core = executions / cpu if cpu > 0 else 0
    print("%-16s %12d %8d %9d %7d %7d %d" %
          (target, executions, rate // jobs, per_core, edges, size, found))


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    if command == "cells":
        cells(args[0], args[1:])
    elif command == "references":
        references(args[0], args[1:])
    elif command == "tables":
        tables(args[0], args[1])
    elif command == "summary":
        summary(*args)
    else:
        sys.exit(__doc__)
