#!/usr/bin/env python3
"""refyears-convert under damaged inputs, full disks and kills.

Runs the converter many times on real exports and mutations of them, read as
a file, through a pipe and through gzip; with the file-size limit set at
every step of the output's growth (a full disk at each write); and killed by
a signal at random moments. After each run it checks what a user may rely
on:
  - no run crashes (a signal other than the one sent) or hangs;
  - exit 0 leaves scopus.ris and convert-log.csv, both complete (the same as
    from an undisturbed run), and no temporary file;
  - exit 1, or a catchable signal, leaves the folder as it was: the earlier
    outputs byte for byte, nothing new, no temporary file;
  - a pipe and gzip give the same outputs as the file;
  - after SIGKILL (which no program can clean up after) the outputs are old
    or new whole, never a mix, and a rerun succeeds.

  fault_campaign.py --convert build/dev/refyears-convert [--seed N] [--rounds N] EXPORT...

Prints one line per kind of run and the count of failed checks; exits 1 when
any check failed.
"""
import argparse
import gzip
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what, file=sys.stderr)


def listing(folder):
    return sorted(os.listdir(folder))


def state(folder):
    """Every file of the folder with its bytes (FIFOs by name only)."""
    files = {}
    for name in listing(folder):
        path = os.path.join(folder, name)
        files[name] = open(path, "rb").read() if os.path.isfile(path) else None
    return files


def run(binary, folder, args, stdin=None, fsize=None, timeout=120):
    def limit():
        if fsize is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (fsize, fsize))
    try:
        p = subprocess.run([binary] + args, cwd=folder, input=stdin, capture_output=True,
                           preexec_fn=limit, timeout=timeout)
    except subprocess.TimeoutExpired:
        fail("hang: %s" % args)
        return None
    return p


def mutations(data, rng, count):
    """Damaged copies of an export: cut, bytes changed, cells and quotes added."""
    out = []
    for _ in range(count):
        kind = rng.choice(["cut", "flip", "comma", "quote", "newline", "dup"])
        b = bytearray(data)
        at = rng.randrange(max(1, len(b)))
        if kind == "cut":
            b = b[:at]
        elif kind == "flip":
            for _ in range(rng.randint(1, 20)):
                i = rng.randrange(len(b))
                b[i] = rng.randrange(256)
        elif kind in ("comma", "quote", "newline"):
            b[at:at] = {"comma": b",", "quote": b'"', "newline": b"\n"}[kind] * rng.randint(1, 3)
        else:
            end = min(len(b), at + rng.randint(1, 5000))
            b[at:at] = b[at:end]
        out.append((kind, bytes(b)))
    return out


def check_input(binary, folder, name, data):
    """One input as a file, through a pipe and through gzip: the same result."""
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    before = state(folder)
    results = []
    for how, args, stdin in [("file", [name], None), ("pipe", ["/dev/stdin"], data),
                             ("gzip", ["/dev/stdin"], gzip.compress(data, 1))]:
        p = run(binary, folder, ["--force"] + args, stdin=stdin)
        if p is None:
            return
        if p.returncode not in (0, 1):
            fail("%s %s: exit %d: %s" % (name, how, p.returncode, p.stderr[-300:]))
            continue
        after = state(folder)
        temporaries = [n for n in after if n.startswith(".refyears-convert-")]
        if temporaries:
            fail("%s %s: temporary files left: %s" % (name, how, temporaries))
        if p.returncode == 1:
            if after != before:
                fail("%s %s: exit 1 changed the folder" % (name, how))
            results.append((1, None))
        else:
            if "scopus.ris" not in after or "convert-log.csv" not in after:
                fail("%s %s: exit 0 without both outputs" % (name, how))
            # The log names the input: compare the papers only.
            results.append((0, after.get("scopus.ris")))
        for n in ("scopus.ris", "convert-log.csv"):
            if n in after and n not in before:
                os.unlink(os.path.join(folder, n))
            elif n in before:
                with open(os.path.join(folder, n), "wb") as f:
                    f.write(before[n])
    if len(set(r[0] for r in results)) > 1 or len(set(r[1] for r in results)) > 1:
        fail("%s: file, pipe and gzip differ: %s" % (name, [r[0] for r in results]))
    os.unlink(path)


def full_disk_at_every_step(binary, folder, name, data, steps):
    """The file-size limit set at sizes up to the outputs': exit 0 whole, or nothing new."""
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    p = run(binary, folder, [name])
    if p is None or p.returncode != 0:
        return 0
    reference = state(folder)
    # The earlier outputs stay for every run below, which uses --force.
    with open(os.path.join(folder, "scopus.ris"), "wb") as f:
        f.write(b"earlier output\n")
    with open(os.path.join(folder, "convert-log.csv"), "wb") as f:
        f.write(b"earlier log\n")
    before = state(folder)
    largest = max(len(reference["scopus.ris"]), len(reference["convert-log.csv"]))
    sizes = sorted(set([1, 100, 4096] + [int(largest * i / steps) + 1 for i in range(steps + 1)]))
    runs = 0
    for size in sizes:
        p = run(binary, folder, ["--force", name], fsize=size)
        runs += 1
        if p is None:
            continue
        after = state(folder)
        if p.returncode == 0:
            if after != reference:
                fail("%s: limit %d: exit 0 with outputs that differ" % (name, size))
        elif p.returncode == 1:
            if after != before:
                fail("%s: limit %d: exit 1 changed the folder" % (name, size))
        else:
            fail("%s: limit %d: exit %d" % (name, size, p.returncode))
        for n, b in before.items():
            with open(os.path.join(folder, n), "wb") as f:
                f.write(b)
    for n in ("scopus.ris", "convert-log.csv"):
        os.unlink(os.path.join(folder, n))
    os.unlink(os.path.join(folder, name))
    return runs


def kills(binary, folder, name, data, rng, count):
    """A signal at a random moment: nothing new, or (after exit 0) both outputs whole."""
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    t = time.time()
    p = run(binary, folder, [name])
    if p is None or p.returncode != 0:
        return 0
    took = time.time() - t
    reference = state(folder)
    for n in ("scopus.ris", "convert-log.csv"):
        with open(os.path.join(folder, n), "wb") as f:
            f.write(b"earlier " + n.encode() + b"\n")
    before = state(folder)
    for _ in range(count):
        sig = rng.choice([signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT,
                          signal.SIGKILL])
        child = subprocess.Popen([binary, "--force", name], cwd=folder, stderr=subprocess.DEVNULL,
                                 preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
        time.sleep(rng.uniform(0, took * 1.2))
        child.send_signal(sig)
        code = child.wait()
        after = state(folder)
        temporaries = [n for n in after if n.startswith(".refyears-convert-")]
        for n in temporaries:
            os.unlink(os.path.join(folder, n))
            del after[n]
        if temporaries and sig != signal.SIGKILL:
            fail("%s: %s left temporary files" % (name, signal.Signals(sig).name))
        old = {n: after.get(n) == before[n] for n in ("scopus.ris", "convert-log.csv")}
        new = {n: after.get(n) == reference[n] for n in ("scopus.ris", "convert-log.csv")}
        if not (all(old.values()) or all(new.values())):
            fail("%s: %s left a mix of two runs' outputs" % (name, signal.Signals(sig).name))
        if code == 0 and not all(new.values()):
            fail("%s: exit 0 after %s without the outputs" % (name, signal.Signals(sig).name))
        if code not in (0, -sig):
            fail("%s: %s gave exit %d" % (name, signal.Signals(sig).name, code))
        for n, b in before.items():
            with open(os.path.join(folder, n), "wb") as f:
                f.write(b)
    # A rerun after all that succeeds.
    p = run(binary, folder, ["--force", name])
    if p is None or p.returncode != 0 or state(folder)["scopus.ris"] != reference["scopus.ris"]:
        fail("%s: the rerun after the kills failed" % name)
    shutil.rmtree(folder)
    os.mkdir(folder)
    return count


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--convert", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--rounds", type=int, default=20, help="mutations per export")
    parser.add_argument("exports", nargs="+")
    options = parser.parse_args()
    binary = os.path.abspath(options.convert)
    rng = random.Random(options.seed)
    counts = {"inputs": 0, "full disk": 0, "kills": 0}
    with tempfile.TemporaryDirectory() as root:
        folder = os.path.join(root, "run")
        os.mkdir(folder)
        for export in options.exports:
            data = open(export, "rb").read()
            base = os.path.basename(export)
            inputs = [("whole", data)] + mutations(data, rng, options.rounds)
            for kind, bytes_ in inputs:
                check_input(binary, folder, base, bytes_)
                counts["inputs"] += 3
            counts["full disk"] += full_disk_at_every_step(binary, folder, base, data, 40)
            counts["kills"] += kills(binary, folder, base, data, rng, options.rounds)
    for kind, n in counts.items():
        print("%-10s %6d runs" % (kind, n))
    print("failed checks: %d" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
