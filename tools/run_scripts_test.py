#!/usr/bin/env python3
"""Tests of the parallel jobs of tools/run-tests and tools/run-example.

Each script runs in a scratch copy of the tree in which cmake, ctest and
nproc are stand-ins that note their arguments (nproc says 6), and
tools/install-deps and the example programs do nothing; so the test builds
nothing, installs nothing and takes well under a second.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

TOOLS = os.path.dirname(os.path.abspath(__file__))

# A stand-in that notes its name and arguments, one line per call.
NOTE = '#!/bin/sh\necho "$(basename "$0") $*" >> "$CALLS"\n'
STANDINS = {"cmake": NOTE, "ctest": NOTE, "nproc": '#!/bin/sh\necho 6\n'}


def run(script, env, args=(), output=None):
    """(exit status, the cmake and ctest calls, standard error) of one
    script run in a scratch tree with the environment variables env; its
    standard output appended to the list `output` when given."""
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "tools"))
        for name in ("run-tests", "run-example", "job-counts.sh"):
            shutil.copy(os.path.join(TOOLS, name), os.path.join(root, "tools", name))
        files = {"tools/install-deps": "#!/bin/sh\necho '[install-deps]'\n", "examples/plate/CMakeLists.txt": "",
                 "build-release/examples/plate/plate_files": "#!/bin/sh\n",
                 "build-release/examples/plate/plate": "#!/bin/sh\n"}
        files.update({"bin/" + name: text for name, text in STANDINS.items()})
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
            os.chmod(full, 0o755)
        calls = os.path.join(root, "calls")
        base = {k: v for k, v in os.environ.items()
                if k not in ("CMAKE_BUILD_PARALLEL_LEVEL", "CTEST_PARALLEL_LEVEL", "TNA_SANITIZE")}
        base.update(env, CALLS=calls, PATH=os.path.join(root, "bin") + os.pathsep + os.environ["PATH"])
        p = subprocess.run([os.path.join(root, "tools", script), *args], env=base, capture_output=True,
                           text=True, timeout=60)
        if output is not None:
            output.append(p.stdout)
        noted = []
        if os.path.exists(calls):
            with open(calls) as f:
                noted = f.read().splitlines()
        return p.returncode, [c for c in noted if c.startswith(("cmake --build", "ctest"))], p.stderr


def jobs(call):
    """The number after -j in a noted call."""
    words = call.split()
    return int(words[words.index("-j") + 1])


class JobCounts(unittest.TestCase):
    # (variables set, jobs of the build, jobs of the tests)
    CASES = [
        ({}, 6, 6),
        ({"CMAKE_BUILD_PARALLEL_LEVEL": "2"}, 2, 2),
        ({"CTEST_PARALLEL_LEVEL": "3"}, 6, 3),
        ({"CMAKE_BUILD_PARALLEL_LEVEL": "2", "CTEST_PARALLEL_LEVEL": "12"}, 2, 12),
        ({"CMAKE_BUILD_PARALLEL_LEVEL": ""}, 6, 6),  # set but empty: as unset
    ]

    def test_run_tests_builds_and_tests_with_the_jobs_asked_for(self):
        for env, build, tests in self.CASES:
            with self.subTest(env=env):
                status, calls, err = run("run-tests", env)
                self.assertEqual(status, 0, err)
                self.assertEqual(len(calls), 2, calls)
                self.assertTrue(calls[0].startswith("cmake --build build ") and calls[1].startswith("ctest"), calls)
                self.assertEqual([jobs(calls[0]), jobs(calls[1])], [build, tests], calls)

    def test_run_example_builds_with_the_jobs_asked_for(self):
        for env, build, _ in self.CASES:
            with self.subTest(env=env):
                status, calls, err = run("run-example", env)
                self.assertEqual(status, 0, err)
                self.assertEqual(len(calls), 1, calls)
                self.assertEqual(jobs(calls[0]), build, calls)

    def test_a_count_that_is_not_a_positive_number_stops_before_anything_runs(self):
        for script in ("run-tests", "run-example"):
            for name, value in [("CMAKE_BUILD_PARALLEL_LEVEL", "0"), ("CMAKE_BUILD_PARALLEL_LEVEL", "two"),
                                ("CMAKE_BUILD_PARALLEL_LEVEL", "-4"), ("CTEST_PARALLEL_LEVEL", "1.5")]:
                if script == "run-example" and name == "CTEST_PARALLEL_LEVEL":
                    continue
                with self.subTest(script=script, variable=name, value=value):
                    status, calls, err = run(script, {name: value})
                    self.assertEqual(status, 2)
                    self.assertEqual(calls, [])
                    self.assertIn(f"{script}: {name} must be a positive whole number of parallel jobs, not "
                                  f"'{value}'", err)

    def test_run_example_runs_no_tests_and_reads_no_test_count(self):
        status, calls, err = run("run-example", {"CTEST_PARALLEL_LEVEL": "1.5"})
        self.assertEqual(status, 0, err)
        self.assertEqual(len(calls), 1, calls)

    def test_a_line_comes_before_the_silent_installation_and_configure(self):
        # The stand-in of tools/install-deps prints its mark; the configure
        # (the first cmake call, output hidden) follows it. A user must see
        # why nothing moves before either starts.
        for script, folder in [("run-tests", "build/"), ("run-example", "build-release/")]:
            with self.subTest(script=script):
                output = []
                status, _, err = run(script, {}, output=output)
                self.assertEqual(status, 0, err)
                lines = output[0].splitlines()
                self.assertGreaterEqual(len(lines), 2, output)
                self.assertTrue(lines[0].startswith(f"{script}: checking the packages and configuring {folder} "),
                                lines)
                self.assertEqual(lines[1], "[install-deps]", lines)

    def test_help_is_printed_whatever_the_counts(self):
        status, calls, err = run("run-example", {"CMAKE_BUILD_PARALLEL_LEVEL": "none"}, ["--help"])
        self.assertEqual(status, 0, err)
        self.assertEqual(calls, [])


if __name__ == "__main__":
    unittest.main()
