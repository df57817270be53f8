#!/usr/bin/env python3
"""A test program whose report goes to a large file reports to its end.

Some tests lower the size limit of every file the process writes (a full
disk, tna_test::FileSizeLimit). The report of the test program goes on
after such a test, also into a file that has already grown past that limit:
the program's report is appended to a file of a few megabytes, and it must
end with the summary, one "[       OK ]" line for each test it ran and no
test left without one.

usage: report_to_large_file_test.py PROGRAM FILTER
Exit status 0 when the report is whole, 1 otherwise.
"""
import os
import re
import subprocess
import sys
import tempfile

# Well past every limit the tests set (the largest is a snapshot's size).
FILLER = 4 * 1024 * 1024


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, pattern = os.path.abspath(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory() as scratch:
        report = os.path.join(scratch, "report.txt")
        with open(report, "w") as f:
            f.write(("." * 99 + "\n") * (FILLER // 100))
        with open(report, "a") as out:
            status = subprocess.run([program, f"--gtest_filter={pattern}"], stdout=out,
                                    stderr=subprocess.STDOUT, cwd=scratch, timeout=600).returncode
        with open(report) as f:
            f.seek(FILLER)
            text = f.read()
    failures = []
    if status != 0:
        failures.append(f"the program ended with status {status}")
    started = re.findall(r"^\[ RUN      \] (\S+)$", text, re.M)
    passed = re.findall(r"^\[       OK \] (\S+) \(", text, re.M)
    summary = re.search(r"^\[  PASSED  \] (\d+) tests?\.$", text, re.M)
    if len(started) < 2:
        failures.append(f"only {len(started)} tests started: the filter {pattern!r} selects too few")
    if started != passed:
        missing = [t for t in started if t not in passed]
        failures.append(f"tests without their result line: {missing}")
    if not summary or int(summary.group(1)) != len(started):
        failures.append("no summary of all the tests at the end of the report: " + repr(text[-300:]))
    for f in failures:
        print(f"report_to_large_file_test: {f}")
    if not failures:
        print(f"report_to_large_file_test: {len(started)} tests reported, summary whole")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
