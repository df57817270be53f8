#!/usr/bin/env python3
"""A run bounded by GNU timeout stops as cleanly as after one SIGTERM.

timeout delivers its SIGTERM twice, to the command and to its process group,
so the run sees one signal or two, in the middle of a step or of its
close-down. Each try runs plate_files (the stand-in for the preprocessor) in
a scratch folder, adds a parameter case whose transient would last 1E9 s, and
runs the plate under `timeout --preserve-status` (which then exits with the
plate's own status). The bound must fall in that case, and how long the run
takes to reach it depends on the load of the machine (seconds, under busy
cores, where the base case takes a tenth of a second alone): so the bound is
not a length of time set beforehand. timeout runs with a bound it never
reaches, and once the case has begun (its first TMD file is there, the third
of the run) and a delay of the try has passed, timeout gets a SIGTERM, on
which it delivers its signals exactly as when its bound expires. After every
try: exit status 1 (the clean stop, not the signal), the listing ending with
its stop line, no scratch file (.COM, .DMP, a TMD compaction's .tmp) left,
the monitor's last row "EXIT", the CSV table whole and every TMD file
readable as a plain HDF5 file (a file still open for writing is not).

usage: timeout_run_test.py PLATE PLATE_FILES [TRIES]
Exit status 0 when every check of every try holds, 1 otherwise.
"""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CASES = "$PARAMETERS,CSV_ENTITIES=(T1,T2,T3,T4,T99)\n!INITIAL='LONG'\nCHANGE TEND = 1E9\n"
STOP_LINE = "\n\n *** RUN STOPPED BY SIGNAL SIGTERM ***\n\n\n"


# The TMD files of the run once its parameter case has begun: the base case
# writes two, the case's steady state the third.
CASE_BEGUN = 3


def stopped_in_the_case(plate, delay):
    """Runs the plate under timeout and ends it `delay` seconds into its case.

    Returns the run's status and what went wrong before the stop."""
    with open("listing", "w") as out:
        run = subprocess.Popen(["timeout", "--preserve-status", "3600", plate], stdout=out,
                               stderr=subprocess.PIPE, text=True)
        problems = []
        waited = time.monotonic() + 300
        while len(glob.glob("PLATE.TMD*")) < CASE_BEGUN and run.poll() is None:
            if time.monotonic() > waited:
                problems.append("the parameter case did not begin within 300 s")
                break
            time.sleep(0.005)
        if run.poll() is not None:
            problems.append("the run ended before its parameter case had begun")
        else:
            time.sleep(delay)
            # timeout passes this on as when its bound expires: to the plate,
            # then to its process group (itself ignoring it).
            run.send_signal(signal.SIGTERM)
        try:
            _, err = run.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            run.kill()
            _, err = run.communicate()
            problems.append("the run did not stop within 120 s of the signal")
        if err:
            problems.append(f"standard error: {err[-300:]!r}")
    return run.returncode, problems


def failures_of_try(plate, plate_files, delay):
    """Runs the plate, stopped by timeout in its case; the failures of what it left."""
    subprocess.run([plate_files], check=True, stdout=subprocess.DEVNULL)
    with open("PLATE.PAR", "w") as f:
        f.write(CASES)
    status, problems = stopped_in_the_case(plate, delay)
    failures = problems
    if status != 1:
        how = f"killed by signal {status - 128}" if status > 128 else f"status {status}"
        failures.append(f"the run ended {how}, not with status 1")
    with open("listing") as f:
        listing = f.read()
    if not listing.endswith(STOP_LINE):
        failures.append(f"the listing ends {listing[-120:]!r}")
    left = [n for n in ("PLATE.COM", "PLATE.DMP") if os.path.exists(n)] + glob.glob("*.tmp")
    if left:
        failures.append(f"scratch files left: {left}")
    with open("PLATE.MON", "rb") as f:
        f.seek(max(0, os.path.getsize("PLATE.MON") - 200))
        last = f.read().decode().splitlines()[-1]
    if not last.endswith(",  EXIT"):
        failures.append(f"the monitor's last row is {last!r}")
    with open("PLATE_PAR.csv") as f:
        csv = f.read()
    rows = csv.splitlines()[3:]
    if not csv.endswith("\n") or not rows or any(r.count(",") != rows[0].count(",") for r in rows):
        failures.append(f"the CSV table is cut: {csv[-200:]!r}")
    import h5py
    tmds = sorted(glob.glob("PLATE.TMD*"))
    if len(tmds) < CASE_BEGUN:
        failures.append(f"TMD files {tmds}: the base case wrote two and the case one more")
    for name in tmds:
        try:
            with h5py.File(name, "r") as f:
                f.visititems(lambda _, obj: obj[()] if isinstance(obj, h5py.Dataset) else None)
        except OSError as e:
            failures.append(f"{name} not readable: {e}")
    return failures


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    plate, plate_files = (os.path.abspath(a) for a in sys.argv[1:3])
    tries = int(sys.argv[3]) if len(sys.argv) == 4 else 6
    try:
        import h5py  # noqa: F401
    except ImportError as e:
        print(f"timeout_run_test: {e}: the TMD checks need python3-h5py (tools/install-deps)")
        return 1
    clean = 0
    with tempfile.TemporaryDirectory() as scratch:
        for k in range(tries):
            # Delays over one second into the case: the signals land at
            # different moments of it (a step, an output, the monitor).
            delay = 1.0 * k / max(1, tries - 1)
            run = os.path.join(scratch, f"try{k}")
            os.mkdir(run)
            os.chdir(run)
            failures = failures_of_try(plate, plate_files, delay)
            os.chdir(scratch)
            shutil.rmtree(run)  # its monitor file grows by megabytes a second
            if failures:
                print(f"try {k} (signal {delay:.2f} s into the case):\n  " + "\n  ".join(failures))
            else:
                clean += 1
    print(f"timeout_run_test: {clean} of {tries} runs stopped cleanly")
    return 0 if clean == tries else 1


if __name__ == "__main__":
    sys.exit(main())
