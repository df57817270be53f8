#!/usr/bin/env python3
"""A model program barely able to load ends as the exit-status table says.

Under a limit of the address space (`ulimit -v`) just above the least with
which the system's loader can map the plate and its shared libraries, the
program must never end by std::terminate: its own start-up (the static
registration of its process state, before its entry) takes no memory, and
its entry asks for the room it needs first ("STOP Allocation would exceed
memory limit", status 1). Below that the loader refuses the program
(status 127: "error while loading shared libraries", "out of memory",
glibc's "Fatal glibc error") before any of its code runs.

Between the loader's failure and the program's first code lies a window of
some 64 KiB where GnuTLS, which HDF5 loads by way of libcurl, fails its own
start-up and says so on standard error ("Error in GnuTLS initialization:
ASN1 parser: Element was not found."); the program then starts and stops as
above, that line before its STOP line. Before, its STOP line was built in
a string, whose allocation failed there and ended the process by
std::terminate ("terminate called without an active exception", SIGABRT).

The least limit is found by bisection; the limits from just below it to
1 MiB above it are then tried in steps of 4 KiB, each in a scratch folder
with the plate's files.

usage: start_limit_test.py PLATE PLATE_FILES SANITIZED
Exit status 0 when every limit ends as allowed, 1 otherwise.
"""
import os
import resource
import subprocess
import sys
import tempfile

STOP = "STOP Allocation would exceed memory limit\n"
STEP = 4
SPAN = 1024


def run_under(plate, kib):
    """Runs the plate with the address space limited to `kib` KiB: (status, stderr)."""

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))

    run = subprocess.run([plate], preexec_fn=limit, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    return run.returncode, run.stderr.decode(errors="replace")


def loads(status, err):
    """Whether the program got past the loader."""
    return status != 127


def least_limit(plate):
    """The least limit in KiB with which the loader maps the program."""
    low, high = 1024, 1024 * 1024
    if not loads(*run_under(plate, high)):
        raise SystemExit("the plate does not load even with 1 GiB of address space")
    while high - low > 1:
        mid = (low + high) // 2
        if loads(*run_under(plate, mid)):
            high = mid
        else:
            low = mid
    return high


def fault(status, err):
    """What is wrong with one end, or None."""
    if "terminate called" in err:
        return "the program ended by std::terminate"
    if not loads(status, err):
        return None
    others = [line for line in err.splitlines(keepends=True) if line != STOP]
    if status == 1 and err.endswith(STOP) and all(o.startswith("Error in GnuTLS initialization") for o in others):
        return None
    if status == 0 and err == "":
        return None
    return f"status {status}, standard error {err[-300:]!r}"


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    plate, plate_files, sanitized = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    if sanitized in ("1", "ON", "TRUE", "true", "on"):
        print("start_limit_test: skipped (the address sanitizer reserves its shadow memory beyond any limit)")
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        os.chdir(scratch)
        subprocess.run([plate_files], check=True, stdout=subprocess.DEVNULL)
        least = least_limit(plate)
        stops = 0
        for kib in range(least - 4 * STEP, least + SPAN + 1, STEP):
            status, err = run_under(plate, kib)
            what = fault(status, err)
            if what:
                failures.append(f"{kib} KiB ({kib - least:+d} from the least): {what}")
            stops += status == 1 and err.endswith(STOP)
        if stops == 0:
            failures.append(f"no limit up to {SPAN} KiB above the least ({least} KiB) ended with {STOP!r}")
        os.chdir("/")
    for f in failures:
        print("start_limit_test:", f)
    print(f"start_limit_test: {len(failures)} failure(s), least limit {least} KiB")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
