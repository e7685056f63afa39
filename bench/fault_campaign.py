#!/usr/bin/python3
"""A fault campaign over refyears-convert, refyears and refyears-report.

Each case takes real exports (the corpus folders) and runs one program under
one fault: a mutated export, damaged tables, a full disk (the file-size limit
set at a random byte, or a small tmpfs when it can be mounted), a signal at a
random moment, or an export rewritten while the run reads it. Every case is
then run again without the fault. What is checked, per program:

  refyears-convert  exit 0: the outputs equal the undisturbed conversion of
                    the same input. Otherwise the folder is as it was: the
                    earlier outputs byte for byte, no temporary file (after
                    SIGKILL: the earlier outputs or the new ones, never a mix).
  refyears          exit 0: every file it writes equals the undisturbed run's.
                    Otherwise the following refyears-report refuses, or
                    reports the new tables whole (the run was stopped after its
                    last table); never the earlier run's tables, which are not
                    of the export in the folder. No table's temporary copy is
                    left, but after SIGKILL (counted apart).
  refyears-report   exit 0: the report folder equals the undisturbed report of
                    the same tables; a table cut, with a wrong record count, a
                    damaged header or brought in from another run is refused
                    or changes nothing. Otherwise the earlier report is whole,
                    the run's tables are untouched and nothing is left beside
                    (after a signal that ends it at once, the next report
                    removes what was left); a report stopped once the new one
                    was in place leaves the new one whole.
  every program     no crash, no hang; the rerun gives the undisturbed result.

The dBASE header's date of last update is the only byte range ignored.
The cases follow from --seed alone; --case N runs one of them again. The
summary lists each violation with the arguments that repeat it; the exit
status is 1 when there is any.

  bench/fault_campaign.py [--bin build/release] [--seconds 60] [--seed 1]
                          [--jobs 4] [--cases N] [--case N] [--keep]
                          [--no-tmpfs] [--shared FOLDER]
"""
import argparse
import concurrent.futures
import gzip
import hashlib
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

# The folder of the corpus folders; --shared names another.
SHARED = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                       "shared"))
# Exports whose runs cite references (the report has something to show), and
# some without, so that a report may also refuse for that reason.
RUN_EXPORTS = [
    "corpus/asreview_2019.ris", "corpus/pfas_umbrella_2021.ris", "corpus/scopus4histcite_2020.ris",
    "corpus/bibliotobler_2021.ris", "corpus/mergesr_2022.ris", "corpus/wostools_2020.ris",
    "corpus/bibliotobler_citees_2021.ris", "corpus/jabref_2016.ris", "corpus/asysd_2025.ris",
]
# Exports of other kinds, brought into RIS by refyears-convert before a run.
CONVERTED_EXPORTS = [
    "corpus-new/litstudy_2023_scopus_b.csv", "corpus-new/agridata_2025_scopus_d.csv",
    "corpus-new/aquaculture_2023_wostab.txt", "corpus-new/bibliometrix_2026_scopus_c_rewritten.csv",
]
RUN_TABLES = ["cr.dbf", "ti.dbf", "rpys.dbf", "median.dbf"]
SIGNALS = [signal.SIGKILL, signal.SIGTERM, signal.SIGINT]
TIMEOUT = 120


def all_exports():
    found = []
    for folder in ("corpus", "corpus-new", "corpus-free"):
        for name in sorted(os.listdir(os.path.join(SHARED, folder))):
            if not name.endswith(".md"):
                found.append(folder + "/" + name)
    return found


# ---------------------------------------------------------------- folders


def normalised(name, data):
    """A dBASE table's bytes with its date of last update blanked."""
    if name.endswith(".dbf") and len(data) >= 4:
        return data[:1] + b"\0\0\0" + data[4:]
    return data


def snapshot(folder, skip=()):
    """Every entry under the folder: a file by its bytes, others by kind."""
    state = {}
    for top, dirs, files in os.walk(folder):
        rel = os.path.relpath(top, folder)
        for d in dirs:
            state[os.path.normpath(os.path.join(rel, d))] = "<folder>"
        for f in files:
            key = os.path.normpath(os.path.join(rel, f))
            if key in skip:
                continue
            path = os.path.join(top, f)
            if os.path.islink(path) or not os.path.isfile(path):
                state[key] = "<other>"
            else:
                with open(path, "rb") as handle:
                    state[key] = hashlib.sha256(normalised(f, handle.read())).hexdigest()
    return state


def subtree(state, prefix):
    return {k: v for k, v in state.items() if k == prefix or k.startswith(prefix + "/")}


def without(state, prefix):
    return {k: v for k, v in state.items() if not (k == prefix or k.startswith(prefix + "/"))}


def difference(a, b):
    keys = sorted(set(a) | set(b))
    changed = [k for k in keys if a.get(k) != b.get(k)]
    return ", ".join(changed[:6]) + (" ..." if len(changed) > 6 else "")


def du(folder):
    """The room a folder takes on a file system of 4 KiB blocks."""
    return sum(4096 * (4 + os.path.getsize(os.path.join(top, f)) // 4096)
               for top, _, files in os.walk(folder) for f in files)


def without_strays(state, expected):
    """The state without the temporary copies of tables (a table's name and
    six characters) that a run stopped by a signal may leave."""
    return {k: v for k, v in state.items() if k in expected or not re.fullmatch(
        r"[a-z0-9]+\.[a-z]{3}\.[A-Za-z0-9]{6}", k)}


def copy_folder(source, target):
    """A copy with the files' times kept (the report checks their order)."""
    shutil.copytree(source, target, copy_function=shutil.copy2, dirs_exist_ok=True)


def fresh(path):
    if os.path.isdir(path) and not os.path.ismount(path):
        shutil.rmtree(path)
    os.makedirs(path, exist_ok=True)


# ---------------------------------------------------------------- running


class Fault:
    """What disturbs one run: a file-size limit, a signal after a delay, or a
    callable started beside the run (the export rewritten)."""

    def __init__(self, fsize=None, fsize_kills=False, sig=None, delay=0.0, beside=None):
        self.fsize, self.fsize_kills = fsize, fsize_kills
        self.sig, self.delay, self.beside = sig, delay, beside


def run(argv, folder, log, stdin=None, fault=None):
    """Runs a program; returns (exit code or -signal, seconds, hung)."""
    fault = fault or Fault()

    def limits():
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if fault.fsize is not None:
            if not fault.fsize_kills:
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (fault.fsize, resource.RLIM_INFINITY))

    start = time.time()
    with open(log, "ab") as out:
        child = subprocess.Popen(argv, cwd=folder, stdout=out, stderr=out, preexec_fn=limits,
                                 stdin=subprocess.PIPE if stdin is not None else subprocess.DEVNULL)
        feeder = None
        if stdin is not None:
            def feed():
                try:
                    child.stdin.write(stdin)
                    child.stdin.close()
                except (BrokenPipeError, ValueError, OSError):
                    pass
            feeder = threading.Thread(target=feed, daemon=True)
            feeder.start()
        beside = None
        if fault.beside is not None:
            beside = threading.Thread(target=fault.beside, daemon=True)
            beside.start()
        if fault.sig is not None:
            try:
                child.wait(timeout=fault.delay)
            except subprocess.TimeoutExpired:
                child.send_signal(fault.sig)
        hung = False
        try:
            code = child.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            child.kill()
            code = child.wait()
            hung = True
        for thread in (feeder, beside):
            if thread is not None:
                thread.join(TIMEOUT)
    return code, time.time() - start, hung


# ---------------------------------------------------------------- mutations


def mutate(data, rng):
    """A damaged copy of an export and the name of what was done."""
    done = []
    for _ in range(rng.choice([1, 1, 1, 2])):
        kind = rng.choice(["flip", "cut", "dup-lines", "drop-lines", "swap-cells", "line-ends",
                           "bom", "gzip"])
        done.append(kind)
        b = bytearray(data)
        if kind == "flip" and b:
            for _ in range(rng.randint(1, 16)):
                b[rng.randrange(len(b))] = rng.randrange(256)
        elif kind == "cut":
            b = b[:rng.randrange(len(b) + 1)]
        elif kind in ("dup-lines", "drop-lines", "swap-cells"):
            lines = bytes(b).split(b"\n")
            at = rng.randrange(len(lines))
            n = rng.randint(1, 40)
            if kind == "dup-lines":
                lines[at:at] = lines[at:at + n]
            elif kind == "drop-lines":
                del lines[at:at + n]
            else:
                sep = b"\t" if b"\t" in lines[at] else b","
                cells = lines[at].split(sep)
                if len(cells) > 1:
                    i, j = rng.randrange(len(cells)), rng.randrange(len(cells))
                    cells[i], cells[j] = cells[j], cells[i]
                lines[at] = sep.join(cells)
            b = bytearray(b"\n".join(lines))
        elif kind == "line-ends":
            b = bytearray(bytes(b).replace(b"\r\n", b"\n") if b"\r\n" in b
                          else bytes(b).replace(b"\n", b"\r\n"))
        elif kind == "bom":
            b = bytearray(b"\xef\xbb\xbf" + bytes(b))
        elif kind == "gzip":
            b = bytearray(gzip.compress(bytes(b), 1, mtime=0))
        data = bytes(b)
    return data, "+".join(done)


def damage_tables(folder, rng, other):
    """Damages the tables of a run in place; returns (what, frame damage?)."""
    name = rng.choice(RUN_TABLES)
    path = os.path.join(folder, name)
    times = os.stat(path)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    header = int.from_bytes(data[8:10], "little") if len(data) >= 10 else len(data)
    kind = rng.choice(["cut", "count", "flip-header", "flip-records", "other-run",
                       "other-run-forged", "removed"])
    frame = True
    if kind == "cut":
        data = data[:rng.randrange(len(data))]
    elif kind == "count":
        count = int.from_bytes(data[4:8], "little")
        count = max(0, count + rng.choice([-3, -1, 1, 2, 1000]))
        data[4:8] = count.to_bytes(4, "little")
    elif kind == "flip-header":
        # Bytes 1-3 carry the date, which no reader relies on.
        for _ in range(rng.randint(1, 3)):
            data[rng.randrange(4, max(5, header))] = rng.randrange(256)
    elif kind == "flip-records":
        frame = False
        if len(data) > header + 1:
            for _ in range(rng.randint(1, 8)):
                data[rng.randrange(header, len(data) - 1)] = rng.randrange(256)
    elif kind.startswith("other-run"):
        if kind == "other-run":
            times = os.stat(os.path.join(other, name))
        with open(os.path.join(other, name), "rb") as f:
            data = bytearray(f.read())
    if kind == "removed":
        os.unlink(path)
    else:
        with open(path, "wb") as f:
            f.write(data)
        # The times of the table it replaces (forged: only its content tells).
        os.utime(path, ns=(times.st_atime_ns, times.st_mtime_ns))
    return "%s %s" % (kind, name), frame


# ---------------------------------------------------------------- the cases


class Campaign:
    def __init__(self, bin_folder, root, tmpfs):
        self.convert = os.path.join(bin_folder, "refyears-convert")
        self.refyears = os.path.join(bin_folder, "refyears")
        # One title for every report: the page names its folder otherwise, and
        # the reports compared are made in folders of their own.
        self.report = [os.path.join(bin_folder, "refyears-report"), "--title", "campaign"]
        self.root = root
        self.tmpfs = tmpfs
        self.runs = {}  # export -> (folder of its undisturbed run, exit, seconds)
        self.reports = {}  # folder of tables -> (report state, exit)

    # Undisturbed references, kept per worker.

    def export_bytes(self, export):
        if export in CONVERTED_EXPORTS:
            folder = os.path.join(self.root, "converted", export.replace("/", "_"))
            if not os.path.exists(os.path.join(folder, "scopus.ris")):
                fresh(folder)
                run([self.convert, os.path.join(SHARED, export)], folder,
                    os.path.join(folder, "..", "log"))
            with open(os.path.join(folder, "scopus.ris"), "rb") as f:
                return f.read()
        with open(os.path.join(SHARED, export), "rb") as f:
            return f.read()

    def reference_run(self, key, data):
        """The undisturbed run of an export: its folder, exit and duration.
        Kept for the exports themselves; a mutated one's is made again."""
        if key not in self.runs or not os.path.isdir(self.runs[key][0]):
            folder = os.path.join(self.root, "runs", hashlib.sha256(key.encode()).hexdigest()[:16])
            fresh(folder)
            with open(os.path.join(folder, "scopus.ris"), "wb") as f:
                f.write(data)
            code, took, hung = run([self.refyears], folder, folder + ".log")
            self.runs[key] = (folder, code, took)
        return self.runs[key]

    def forget_run(self, key):
        """Removes the undisturbed run of a mutated export once its case is done."""
        if key in self.runs and " " in key:
            shutil.rmtree(self.runs.pop(key)[0], ignore_errors=True)

    def reference_report(self, tables, keep=True):
        """The undisturbed report of a folder of tables, made in a copy: its
        files, exit, duration, and its largest file (the copy is kept, for an
        earlier report, only when `keep`)."""
        key = snapshot(tables)
        key = hashlib.sha256(repr(sorted(key.items())).encode()).hexdigest()
        if key in self.reports:
            return self.reports[key]
        folder = os.path.join(self.root, "reports", key[:16])
        fresh(folder)
        copy_folder(tables, folder)
        code, took, hung = run(self.report, folder, folder + ".log")
        sizes = [os.path.getsize(os.path.join(top, f))
                 for top, _, files in os.walk(os.path.join(folder, "report")) for f in files]
        found = (subtree(snapshot(folder), "report"), code, took, max([1 << 16] + sizes), folder)
        if keep:
            self.reports[key] = found
        else:
            shutil.rmtree(folder)
        return found

    # The faults.

    def fault(self, rng, seconds, largest, allow_tmpfs=True):
        kind = rng.choice(["none", "full-disk", "full-disk", "full-disk", "kill", "kill", "kill"]
                          + (["tmpfs"] if self.tmpfs and allow_tmpfs else []))
        if kind == "full-disk":
            limit = rng.choice([rng.randint(0, 4096), rng.randint(0, max(1, largest))])
            kills = rng.random() < 0.25
            return kind, Fault(fsize=limit, fsize_kills=kills), "limit %d%s" % (
                limit, " (SIGXFSZ)" if kills else "")
        if kind == "kill":
            sig = rng.choice(SIGNALS)
            delay = rng.uniform(0, seconds * 1.2)
            return kind, Fault(sig=sig, delay=delay), "%s after %.3fs" % (sig.name, delay)
        if kind == "tmpfs":
            return kind, Fault(), "tmpfs"
        return kind, Fault(), ""

    def workspace(self, case, kind, fault_text, rng, needed, base=0):
        """The folder a faulted run works in: a small tmpfs for that fault."""
        folder = os.path.join(self.root, "case-%d" % case)
        if os.path.ismount(folder):
            subprocess.run(["umount", folder])
        fresh(folder)
        if kind == "tmpfs":
            size = 64 * 1024 + base + rng.randint(0, needed)
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", folder],
                           check=True)
            fault_text = "tmpfs of %d bytes" % size
        return folder, fault_text

    def release(self, folder):
        if os.path.ismount(folder):
            subprocess.run(["umount", "-l", folder])
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(folder + "-rerun", ignore_errors=True)

    def without_fault(self, folder):
        """The folder for the rerun: as the fault left it, on a disk with room."""
        if not os.path.ismount(folder):
            return folder
        fresh(folder + "-rerun")
        copy_folder(folder, folder + "-rerun")
        return folder + "-rerun"

    def put(self, folder, source):
        """Fills the work folder; False when a tmpfs is too small for it."""
        try:
            copy_folder(source, folder)
            return True
        except (OSError, shutil.Error):
            return False

    # One case of each program.

    def case_convert(self, case, rng, result):
        export = rng.choice(all_exports())
        data = self.export_bytes(export)
        name = os.path.basename(export)
        mutation = "none"
        if rng.random() < 0.8:
            data, mutation = mutate(data, rng)
        piped = rng.random() < 0.3
        earlier = rng.random() < 0.5
        source = os.path.join(self.root, "convert-source-%d" % case)
        fresh(source)
        if not piped:
            with open(os.path.join(source, name), "wb") as f:
                f.write(data)
        if earlier:
            with open(os.path.join(source, "scopus.ris"), "wb") as f:
                f.write(b"TY  - JOUR\nTI  - an earlier output\nER  - \n")
            with open(os.path.join(source, "convert-log.csv"), "wb") as f:
                f.write(b"an earlier log\n")
        argv = [self.convert] + (["--force"] if earlier else []) + (
            ["/dev/stdin"] if piped else [name])
        stdin = data if piped else None
        log = os.path.join(self.root, "case-%d.log" % case)

        ref_folder = os.path.join(self.root, "convert-ref-%d" % case)
        fresh(ref_folder)
        copy_folder(source, ref_folder)
        ref_code, took, hung = run(argv, ref_folder, log, stdin)
        ref = snapshot(ref_folder)
        shutil.rmtree(ref_folder)
        before = snapshot(source)
        kind, fault, text = self.fault(rng, took, max(len(data), 1 << 16))
        result.update(program="refyears-convert", fault=kind,
                      what="%s %s%s %s" % (export, mutation, " piped" if piped else "", text))
        if hung or ref_code not in (0, 1):
            return result.violate("undisturbed run gave exit %d%s" % (ref_code,
                                                                      " (hung)" if hung else ""))
        folder, text2 = self.workspace(case, kind, text, rng, 2 * len(data) + (1 << 16),
                                       du(source))
        try:
            if not self.put(folder, source):
                return result.outcome("setup-too-small")
            code, _, hung = run(argv, folder, log, stdin, fault)
            result.what += " of " + text2.split(" of ")[-1] if kind == "tmpfs" else ""
            after = snapshot(folder)
            temporaries = {k for k in after if k.startswith(".refyears-convert-")}
            if hung:
                return result.violate("hung")
            if code == 0:
                if ref_code != 0:
                    result.violate("exit 0 where the undisturbed run failed")
                elif after != ref:
                    result.violate("exit 0 with outputs that differ: " + difference(after, ref))
                else:
                    result.outcome("exit 0, same")
            elif code == 1 or code == -getattr(fault.sig, "value", 0) or code == -signal.SIGXFSZ:
                killed_at_once = code in (-signal.SIGKILL, -signal.SIGXFSZ)
                rest = {k: v for k, v in after.items() if k not in temporaries}
                if temporaries and not killed_at_once:
                    result.violate("temporary files left: " + ", ".join(sorted(temporaries)))
                elif rest == before:
                    result.outcome("refused, as before" if code == 1 else "stopped, as before")
                elif code != 1 and rest == ref:
                    # Stopped after both outputs were in place.
                    result.outcome("stopped after its outputs")
                else:
                    result.violate("exit %d changed the folder: %s" % (code, difference(rest, before)))
            else:
                result.violate("exit %d" % code)
            # The rerun, undisturbed, in the folder as the fault left it.
            folder = self.without_fault(folder)
            for k in temporaries:
                os.unlink(os.path.join(folder, k))
            rerun_argv = argv if "--force" in argv or "scopus.ris" not in after else (
                [self.convert, "--force"] + argv[1:])
            code, _, hung = run(rerun_argv, folder, log, stdin)
            again = snapshot(folder)
            if code != ref_code or (code == 0 and again != ref):
                result.violate("rerun gave exit %d, outputs %s" % (
                    code, "same" if again == ref else "differ: " + difference(again, ref)))
        finally:
            self.release(os.path.join(self.root, "case-%d" % case))
            shutil.rmtree(source, ignore_errors=True)
        return result

    def pick_run_export(self, rng, mutated_ok):
        export = rng.choice(RUN_EXPORTS + CONVERTED_EXPORTS)
        data = self.export_bytes(export)
        key = export
        if mutated_ok and rng.random() < 0.25:
            data, how = mutate(data, rng)
            key = "%s %s %s" % (export, how, hashlib.sha256(data).hexdigest()[:12])
        return export, key, data

    def case_refyears(self, case, rng, result):
        export, key, data = self.pick_run_export(rng, True)
        earlier_export, earlier_key, earlier_data = self.pick_run_export(rng, False)
        ref_folder, ref_code, took = self.reference_run(key, data)
        earlier_folder, _, _ = self.reference_run(earlier_key, earlier_data)
        ref = snapshot(ref_folder)
        ref_report, ref_report_code, _, _, _ = self.reference_report(ref_folder, " " not in key)
        largest = max(os.path.getsize(os.path.join(ref_folder, n)) for n in os.listdir(ref_folder))
        kind, fault, text = self.fault(rng, took, largest)
        changed_to = None
        if rng.random() < 0.15:
            kind, fault = "export-rewritten", Fault()
            changed_export = rng.choice(RUN_EXPORTS)
            changed_to = self.export_bytes(changed_export)
            delay = rng.uniform(0, took)
            text = "rewritten after %.3fs" % delay
        result.update(program="refyears", fault=kind,
                      what="%s after a run of %s: %s" % (key, earlier_key, text))
        folder, text2 = self.workspace(case, kind, text, rng, 2 * sum(
            os.path.getsize(os.path.join(ref_folder, n)) for n in os.listdir(ref_folder)),
            du(earlier_folder))
        if kind == "tmpfs":
            result.what += " of " + text2.split(" of ")[-1]
        log = os.path.join(self.root, "case-%d.log" % case)
        try:
            if not self.put(folder, earlier_folder):
                return result.outcome("setup-too-small")
            try:
                with open(os.path.join(folder, "scopus.ris"), "wb") as f:
                    f.write(data)
            except OSError:
                return result.outcome("setup-too-small")
            before = snapshot(folder)
            if changed_to is not None:
                def rewrite():
                    time.sleep(delay)
                    with open(os.path.join(folder, "scopus.ris"), "wb") as f:
                        f.write(changed_to)
                fault.beside = rewrite
            code, _, hung = run([self.refyears], folder, log, None, fault)
            # scopus.ris is only read (and may have been rewritten).
            after = without(snapshot(folder), "scopus.ris")
            ref = without(ref, "scopus.ris")
            before = without(before, "scopus.ris")
            if hung:
                return result.violate("hung")
            if changed_to is not None:
                other_folder, _, _ = self.reference_run(changed_export, changed_to)
                other = without(snapshot(other_folder), "scopus.ris")
                # Rewritten in place, the export is empty for a moment (cut
                # to 0 bytes before the new ones are written): a run may read
                # that state whole.
                empty_folder, _, _ = self.reference_run("the empty export", b"")
                empty = without(snapshot(empty_folder), "scopus.ris")
            if code == 0:
                if ref_code != 0 and changed_to is None:
                    result.violate("exit 0 where the undisturbed run failed")
                elif after == ref or (changed_to is not None and after in (other, empty)):
                    result.outcome("exit 0, same")
                else:
                    result.violate("exit 0 with files that differ: " + difference(after, ref))
            elif code in (1, -signal.SIGXFSZ) or code == -getattr(fault.sig, "value", 0):
                # What the report makes of the tables left behind.
                rcode, _, _ = run(self.report, folder, log)
                report = subtree(snapshot(folder), "report")
                if rcode != 0:
                    result.outcome("failed, report refuses")
                elif report == ref_report:
                    result.outcome("stopped after its tables, report whole")
                elif without_strays(after, before) == before:
                    result.violate("exit %d, then the report gave exit 0 on the earlier run's "
                                   "tables" % code)
                else:
                    result.violate("exit %d, then the report gave exit 0 on tables of "
                                   "neither run" % code)
                shutil.rmtree(os.path.join(folder, "report"), ignore_errors=True)
            else:
                result.violate("exit %d" % code)
            # The rerun, undisturbed.
            folder = self.without_fault(folder)
            rerun_ref = other if changed_to is not None else ref
            code, _, hung = run([self.refyears], folder, log)
            again = without(snapshot(folder), "scopus.ris")
            # A run killed by SIGKILL may leave a table's temporary copy (its
            # name and six characters) that no later run removes: no data of
            # a run, but noted. Any other stop waits until the copy has the
            # table's name.
            if without_strays(again, rerun_ref) != again:
                strays = sorted(set(again) - set(without_strays(again, rerun_ref)))
                if fault.sig == signal.SIGKILL:
                    result.outcome("killed, a temporary copy left")
                else:
                    result.violate("a temporary copy left: " + ", ".join(strays))
                again = without_strays(again, rerun_ref)
            if (code == 0) != (ref_code == 0) or (code == 0 and again != rerun_ref):
                result.violate("rerun gave exit %d, files %s" % (
                    code, "same" if again == rerun_ref else "differ: " +
                    difference(again, rerun_ref)))
        finally:
            self.release(os.path.join(self.root, "case-%d" % case))
            self.forget_run(key)
        return result

    def case_report(self, case, rng, result):
        export, key, data = self.pick_run_export(rng, False)
        other_export, other_key, other_data = self.pick_run_export(rng, False)
        tables, _, _ = self.reference_run(key, data)
        other_tables, _, _ = self.reference_run(other_key, other_data)
        whole_report, _, _, _, _ = self.reference_report(tables)
        earlier_report, earlier_code, _, _, earlier_folder = self.reference_report(other_tables)
        source = os.path.join(self.root, "report-source-%d" % case)
        fresh(source)
        copy_folder(tables, source)
        damage, frame = "undamaged", False
        if rng.random() < 0.5:
            damage, frame = damage_tables(source, rng, other_tables)
        if rng.random() < 0.7 and earlier_code == 0:
            copy_folder(os.path.join(earlier_folder, "report"), os.path.join(source, "report"))
        ref_report, ref_code, took, largest, _ = self.reference_report(source, False)
        before = snapshot(source)
        kind, fault, text = self.fault(rng, took, largest)
        result.update(program="refyears-report", fault=kind,
                      what="tables of %s, %s, earlier report of %s: %s" % (
                          key, damage, other_key if "report" in before else "none", text))
        if frame and ref_code == 0 and ref_report != whole_report:
            if damage == "other-run-forged ti.dbf":
                # Nothing in ti.dbf but the paper numbers ties it to cr.dbf.
                result.outcome("forged ti.dbf of another run reported")
            else:
                result.violate("damaged tables reported at exit 0 with a different report")
        folder, text2 = self.workspace(case, kind, text, rng, 4 * largest, du(source))
        if kind == "tmpfs":
            result.what += " of " + text2.split(" of ")[-1]
        log = os.path.join(self.root, "case-%d.log" % case)
        try:
            if not self.put(folder, source):
                return result.outcome("setup-too-small")
            code, _, hung = run(self.report, folder, log, None, fault)
            after = snapshot(folder)
            if hung:
                return result.violate("hung")
            beside = {k for k in after if k.startswith(".report.new-")}
            beside_folders = {k.split("/")[0] for k in beside}
            rest = {k: v for k, v in after.items() if k.split("/")[0] not in beside_folders}
            if without(rest, "report") != without(before, "report"):
                result.violate("the run's files changed: " + difference(rest, before))
            elif code == 0:
                if ref_code != 0:
                    result.violate("exit 0 where the undisturbed report failed")
                elif subtree(after, "report") != ref_report or beside:
                    result.violate("exit 0 with a report that differs: " + difference(
                        subtree(after, "report"), ref_report))
                else:
                    result.outcome("exit 0, same")
            elif code == 1 or code == -signal.SIGXFSZ or code == -getattr(fault.sig, "value", 0):
                if code != 1 and ref_code == 0 and subtree(rest, "report") == ref_report:
                    # Stopped once the new report was in place (the earlier
                    # one, swapped out, may still be beside it).
                    result.outcome("stopped after its swap, new report whole")
                elif subtree(rest, "report") != subtree(before, "report"):
                    result.violate("exit %d left a report that is not the earlier one: %s" % (
                        code, difference(subtree(rest, "report"), subtree(before, "report"))))
                elif beside and code == 1:
                    result.violate("exit 1 left " + ", ".join(sorted(beside_folders)))
                elif beside:
                    result.outcome("stopped, earlier report whole, folder left beside")
                else:
                    result.outcome("refused, earlier report whole" if code == 1 else
                                   "stopped, earlier report whole")
            else:
                result.violate("exit %d" % code)
            folder = self.without_fault(folder)
            code, _, hung = run(self.report, folder, log)
            again = snapshot(folder)
            expected = ref_report if ref_code == 0 else subtree(before, "report")
            left = [k for k in again if k.startswith(".report.new-")]
            if code != ref_code or subtree(again, "report") != expected or left:
                result.violate("rerun gave exit %d, report %s%s" % (
                    code, "same" if subtree(again, "report") == expected else "differs",
                    ", left " + left[0] if left else ""))
        finally:
            self.release(os.path.join(self.root, "case-%d" % case))
            shutil.rmtree(source, ignore_errors=True)
        return result


class Result:
    def __init__(self, seed, case):
        self.seed, self.case = seed, case
        self.program, self.fault, self.what = "?", "?", ""
        self.outcomes, self.violations = [], []

    def update(self, **fields):
        self.__dict__.update(fields)

    def outcome(self, text):
        self.outcomes.append(text)
        return self

    def violate(self, text):
        self.violations.append(text)
        return self


# ---------------------------------------------------------------- workers

campaign = None


def start_worker(bin_folder, root, tmpfs, shared):
    global campaign, SHARED
    SHARED = shared
    folder = tempfile.mkdtemp(prefix="worker-", dir=root)
    campaign = Campaign(bin_folder, folder, tmpfs)


def run_case(seed, case, deadline):
    if deadline is not None and time.time() > deadline:
        return None
    rng = random.Random("%d/%d" % (seed, case))
    result = Result(seed, case)
    program = rng.choice(["refyears-convert", "refyears", "refyears-report"])
    try:
        if program == "refyears-convert":
            campaign.case_convert(case, rng, result)
        elif program == "refyears":
            campaign.case_refyears(case, rng, result)
        else:
            campaign.case_report(case, rng, result)
    except Exception:  # the script's own fault: report it, keep going
        result.violate("campaign error: " + traceback.format_exc().strip().splitlines()[-1])
        traceback.print_exc()
    return result


def tmpfs_works(root):
    probe = os.path.join(root, "probe")
    os.mkdir(probe)
    ok = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", probe],
                        stderr=subprocess.DEVNULL).returncode == 0
    if ok:
        subprocess.run(["umount", probe])
    os.rmdir(probe)
    return ok


def main():
    global SHARED
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", default="build/release", help="folder of the three programs")
    parser.add_argument("--seconds", type=float, default=60, help="time for new cases")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--cases", type=int, help="at most this many cases")
    parser.add_argument("--case", type=int, help="run this case only")
    parser.add_argument("--no-tmpfs", action="store_true", help="never mount a tmpfs")
    parser.add_argument("--keep", action="store_true", help="keep the work folders")
    parser.add_argument("--shared", default=SHARED,
                        help="folder of corpus, corpus-new and corpus-free (default %(default)s)")
    options = parser.parse_args()
    SHARED = os.path.abspath(options.shared)
    missing = [e for e in RUN_EXPORTS + CONVERTED_EXPORTS
               if not os.path.isfile(os.path.join(SHARED, e))]
    if missing:
        print("fault_campaign: no corpus at %s (%s missing): nothing to run" % (SHARED, missing[0]))
        return 77
    bin_folder = os.path.abspath(options.bin)
    for program in ("refyears", "refyears-convert", "refyears-report"):
        if not os.access(os.path.join(bin_folder, program), os.X_OK):
            print("fault_campaign: %s: no %s there" % (bin_folder, program), file=sys.stderr)
            return 2
    root = tempfile.mkdtemp(prefix="refyears-faults-")
    tmpfs = not options.no_tmpfs and os.geteuid() == 0 and tmpfs_works(root)
    print("seed %d, %s, full disks by the file-size limit%s" % (
        options.seed, bin_folder, " and by tmpfs" if tmpfs else " (no tmpfs can be mounted)"))
    results, failed = [], 0
    started = time.time()
    try:
        if options.case is not None:
            start_worker(bin_folder, root, tmpfs, SHARED)
            results.append(run_case(options.seed, options.case, None))
        else:
            deadline = started + options.seconds
            limit = options.cases if options.cases is not None else 1 << 60
            with concurrent.futures.ProcessPoolExecutor(
                    options.jobs, initializer=start_worker,
                    initargs=(bin_folder, root, tmpfs, SHARED)) as pool:
                pending, case = set(), 0
                while pending or (case < limit and time.time() < deadline):
                    if shutil.disk_usage(root).free < (4 << 30) and case < limit:
                        print("fault_campaign: less than 4 GiB free in %s: no new cases" % root)
                        limit = case
                    while len(pending) < 2 * options.jobs and case < limit and (
                            time.time() < deadline):
                        pending.add(pool.submit(run_case, options.seed, case, deadline))
                        case += 1
                    done, pending = concurrent.futures.wait(
                        pending, return_when=concurrent.futures.FIRST_COMPLETED)
                    for f in done:
                        if f.exception() is not None:
                            print("fault_campaign: a case failed to run: %r" % f.exception())
                            failed += 1
                        elif f.result() is not None:
                            results.append(f.result())
    finally:
        if not options.keep:
            for line in open("/proc/mounts"):
                mount = line.split()[1]
                if mount.startswith(root + "/"):
                    subprocess.run(["umount", "-l", mount])
            shutil.rmtree(root, ignore_errors=True)
        else:
            print("work folders kept in", root)
    return max(summary(results, options, time.time() - started), 1 if failed else 0)


def summary(results, options, took):
    rows = {}
    for r in results:
        row = rows.setdefault((r.program, r.fault), {"runs": 0, "violations": 0, "outcomes": {}})
        row["runs"] += 1
        row["violations"] += 1 if r.violations else 0
        for o in r.outcomes:
            row["outcomes"][o] = row["outcomes"].get(o, 0) + 1
    print("%d cases in %.0f s (seed %d)" % (len(results), took, options.seed))
    print("%-17s %-17s %6s %10s  outcomes" % ("program", "fault", "cases", "violations"))
    for (program, fault), row in sorted(rows.items()):
        outcomes = ", ".join("%s %d" % (k, v) for k, v in sorted(row["outcomes"].items()))
        print("%-17s %-17s %6d %10d  %s" % (program, fault, row["runs"], row["violations"],
                                            outcomes))
    bad = [r for r in results if r.violations]
    for r in sorted(bad, key=lambda r: r.case):
        print("VIOLATION --seed %d --case %d: %s [%s]: %s" % (
            r.seed, r.case, r.program, r.what, "; ".join(r.violations)))
    print("violations: %d" % len(bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
