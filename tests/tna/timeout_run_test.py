#!/usr/bin/env python3
"""A run bounded by GNU timeout stops as cleanly as after one SIGTERM.

timeout delivers its SIGTERM twice, to the command and to its process group,
so the run sees one signal or two, in the middle of a step or of its
close-down. Each try runs plate_files (the stand-in for the preprocessor) in
a scratch folder, adds a parameter case whose transient would last 1E9 s, and
runs the plate under `timeout --preserve-status` (which then exits with the
plate's own status) with a bound that ends the run somewhere in that case.
After every try: exit status 1 (the clean stop, not the signal), the listing
ending with its stop line, no scratch file (.COM, .DMP, a TMD compaction's
.tmp) left, the monitor's last row "EXIT", the CSV table whole and every TMD
file readable as a plain HDF5 file (a file still open for writing is not).

usage: timeout_run_test.py PLATE PLATE_FILES [TRIES]
Exit status 0 when every check of every try holds, 1 otherwise.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

CASES = "$PARAMETERS,CSV_ENTITIES=(T1,T2,T3,T4,T99)\n!INITIAL='LONG'\nCHANGE TEND = 1E9\n"
STOP_LINE = "\n\n *** RUN STOPPED BY SIGNAL SIGTERM ***\n\n\n"


def failures_of_try(plate, plate_files, bound):
    """Runs the plate under `timeout bound`; the failures of what it left."""
    subprocess.run([plate_files], check=True, stdout=subprocess.DEVNULL)
    with open("PLATE.PAR", "w") as f:
        f.write(CASES)
    with open("listing", "w") as out:
        status = subprocess.run(["timeout", "--preserve-status", str(bound), plate], stdout=out,
                                stderr=subprocess.PIPE, text=True, timeout=120).returncode
    failures = []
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
    if len(tmds) < 3:
        failures.append(f"TMD files {tmds}: the base case wrote two and the case one more")
    for name in tmds:
        try:
            with h5py.File(name, "r") as f:
                f.visititems(lambda _, obj: obj[()] if isinstance(obj, h5py.Dataset) else None)
        except OSError as e:
            failures.append(f"{name} not readable: {e}")
    return failures


def base_case_seconds(plate, plate_files, scratch):
    """How long the plate's base case takes from start to end, in seconds."""
    run = os.path.join(scratch, "base")
    os.mkdir(run)
    os.chdir(run)
    subprocess.run([plate_files], check=True, stdout=subprocess.DEVNULL)
    began = time.monotonic()
    subprocess.run([plate], check=True, stdout=subprocess.DEVNULL, timeout=120)
    seconds = time.monotonic() - began
    os.chdir(scratch)
    shutil.rmtree(run)
    return seconds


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
        start = base_case_seconds(plate, plate_files, scratch)
        for k in range(tries):
            # Bounds over one second past the base case: the signals land at
            # different moments of the long case. The base case takes a
            # tenth of a second in a plain build and seconds under the
            # sanitizers, so the bounds start from its measured length.
            bound = start + 0.3 + 1.0 * k / max(1, tries - 1)
            run = os.path.join(scratch, f"try{k}")
            os.mkdir(run)
            os.chdir(run)
            failures = failures_of_try(plate, plate_files, f"{bound:.2f}")
            os.chdir(scratch)
            shutil.rmtree(run)  # its monitor file grows by megabytes a second
            if failures:
                print(f"try {k} (timeout {bound:.2f} s):\n  " + "\n  ".join(failures))
            else:
                clean += 1
    print(f"timeout_run_test: {clean} of {tries} runs stopped cleanly")
    return 0 if clean == tries else 1


if __name__ == "__main__":
    sys.exit(main())
