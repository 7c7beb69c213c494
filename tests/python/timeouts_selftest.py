#!/usr/bin/env python3
"""Shows that a test that hangs fails, with its name, within the per-test
limit: under each ctest test preset of CMakePresets.json (run on a small
project of its own with the preset's execution settings), and in a unittest
suite on test_guard, each with a short limit of this test's own in place of
the preset's or test_guard's (which are checked to be set); and that the temporary files of a test program are
removed when it is ended by a signal (a unittest suite on test_guard, and
the host tools' test program).

  timeouts_selftest.py PRESETS_JSON TESTS_TOOLS_PROGRAM"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from helpers import test_guard
from helpers.pass_fail import Checks

# Time a run may take past its limit: ctest's and Python's start-up, the kill.
MARGIN = 30
# The limit the hanging tests run into here, in place of the presets' and
# test_guard's own (checked to be set, not waited out): a few seconds, so
# that this test takes seconds too.
SHORT_LIMIT = 4
# Arguments unique to this run, so that a sleep left running can be found
# (the unittest suite's) and told from the one its ctest projects run at the
# same time, and from those of another run of this test.
HANG = f"100000.{os.getpid()}1"
CTEST_HANG = f"100000.{os.getpid()}2"

check = Checks()


def sleeps_left():
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if HANG.encode() in f.read().split(b"\0"):
                    found.append(pid)
        except OSError:
            pass
    return found


def ctest_preset(work, preset):
    """A project with a test that hangs and one that finishes, under a copy of
    the preset's execution and output settings, its timeout the short limit."""
    name = preset["name"]
    limit = preset.get("execution", {}).get("timeout")
    check(f"ctest/{name}/sets-a-per-test-timeout", isinstance(limit, int) and limit > 0, f"execution: {preset.get('execution')}")
    if not isinstance(limit, int) or limit <= 0:
        return
    limit = SHORT_LIMIT
    project = os.path.join(work, name)
    os.makedirs(project)
    with open(os.path.join(project, "CMakeLists.txt"), "w") as f:
        f.write("cmake_minimum_required(VERSION 3.25)\nproject(timeouts NONE)\nenable_testing()\n"
                f"add_test(NAME hangs_forever COMMAND sleep {CTEST_HANG})\nadd_test(NAME finishes COMMAND true)\n")
    with open(os.path.join(project, "CMakePresets.json"), "w") as f:
        json.dump({"version": 6,
                   "configurePresets": [{"name": "selftest", "binaryDir": "${sourceDir}/build"}],
                   "testPresets": [{"name": name, "configurePreset": "selftest",
                                    "output": preset.get("output", {}),
                                    "execution": dict(preset["execution"], timeout=limit)}]}, f)
    configured = subprocess.run(["cmake", "--preset", "selftest"], cwd=project, capture_output=True, text=True,
                                timeout=120, check=False)
    check(f"ctest/{name}/project-configured", configured.returncode == 0, configured.stderr[-500:])
    if configured.returncode != 0:
        return
    start = time.monotonic()
    run = subprocess.run(["ctest", "--preset", name, "-j", "2"], cwd=project, capture_output=True, text=True,
                         timeout=limit + 2 * MARGIN, check=False)
    took = time.monotonic() - start
    out = run.stdout + run.stderr
    check(f"ctest/{name}/hanging-test-fails", run.returncode != 0, out[-500:])
    check(f"ctest/{name}/hanging-test-named-as-timed-out",
          re.search(r"hangs_forever \.+\s*\*\*\*Timeout", out) is not None, out[-800:])
    check(f"ctest/{name}/other-test-passes", re.search(r"finishes \.+\s*Passed", out) is not None, out[-800:])
    check(f"ctest/{name}/within-{limit}s", limit - 1 <= took <= limit + MARGIN, f"took {took:.0f} s")


SUITE = f'''
import os, subprocess, sys, tempfile, time
from helpers import test_guard
test_guard.use_temporary_root("guard-selftest-")

class Suite(test_guard.GuardedTestCase):
    def test_finishes(self):
        self.assertEqual(sum([1, 2]), 3)

    # Each case hangs: the limit ends the first, and the rest soon after.
    def test_hangs_forever(self):
        for n in range(2):
            with self.subTest(n=n):
                subprocess.run(["sleep", "{HANG}"])

    def test_hangs_after_making_files(self):
        with open(os.path.join(tempfile.mkdtemp(), "left"), "w") as f:
            f.write("a file of the test")
        print("started", flush=True)
        time.sleep(100000)
'''


def unittest_suite(work):
    check("unittest/sets-a-per-test-timeout", test_guard.PER_TEST_SECONDS > 0, f"{test_guard.PER_TEST_SECONDS}")
    limit = SHORT_LIMIT
    folder = os.path.join(work, "unittest")
    tmp = os.path.join(folder, "tmp")
    os.makedirs(tmp)
    with open(os.path.join(folder, "guarded_suite.py"), "w") as f:
        f.write(SUITE)
    env = dict(os.environ, TMPDIR=tmp, ERRORLOG_PER_TEST_SECONDS=str(limit))
    start = time.monotonic()
    run = subprocess.run([sys.executable, "-m", "unittest", "-v", "guarded_suite"], cwd=folder, env=env,
                         capture_output=True, text=True, timeout=2 * limit + 2 * MARGIN, check=False)
    took = time.monotonic() - start
    out = run.stdout + run.stderr
    check("unittest/hanging-test-fails", run.returncode != 0, out[-500:])
    check("unittest/hanging-test-named-as-timed-out",
          out.count(f"guarded_suite.Suite.test_hangs_forever ran longer than its limit of {limit:g} s") == 2,
          out[-800:])
    check("unittest/hanging-test-with-files-named-as-timed-out",
          f"guarded_suite.Suite.test_hangs_after_making_files ran longer than its limit of {limit:g} s" in out,
          out[-800:])
    check("unittest/each-hanging-case-an-error", re.search(r"FAILED \(errors=3\)", out) is not None, out[-300:])
    check("unittest/other-test-passes", "test_finishes (guarded_suite.Suite.test_finishes) ... ok" in out, out[-800:])
    check(f"unittest/within-{limit:g}s-a-test", 2 * limit - 1 <= took <= 2 * limit + MARGIN, f"took {took:.0f} s")
    check("unittest/program-it-waited-for-ended", not sleeps_left(), f"left running: {sleeps_left()}")
    check("unittest/temporary-files-removed-at-exit", os.listdir(tmp) == [], f"left: {os.listdir(tmp)}")

    # Ended by SIGTERM while the hanging test runs.
    proc = subprocess.Popen([sys.executable, "-m", "unittest", "guarded_suite.Suite.test_hangs_after_making_files"],
                            cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    started = proc.stdout.readline().strip()
    proc.send_signal(signal.SIGTERM)
    proc.communicate(timeout=MARGIN)
    check("unittest/terminated-by-sigterm", started == "started" and proc.returncode == -signal.SIGTERM,
          f"{started!r}, status {proc.returncode}")
    check("unittest/temporary-files-removed-on-sigterm", os.listdir(tmp) == [], f"left: {os.listdir(tmp)}")


def gtest_program(work, program):
    """The host tools' tests make their temporary files at start-up; a
    SIGTERM while they run removes them."""
    tmp = os.path.join(work, "gtest-tmp")
    os.makedirs(tmp)
    env = dict(os.environ, TMPDIR=tmp)
    listed = subprocess.run([program, "--gtest_list_tests"], env=env, capture_output=True, timeout=MARGIN, check=False)
    check("gtest/temporary-files-removed-at-exit", listed.returncode == 0 and os.listdir(tmp) == [],
          f"status {listed.returncode}, left: {os.listdir(tmp)}")
    proc = subprocess.Popen([program, "--gtest_repeat=1000", "--gtest_filter=LineBound.*:DecoderRawTest.*"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + MARGIN
    while not os.listdir(tmp) and time.monotonic() < deadline:
        time.sleep(0.05)
    made = os.listdir(tmp)
    time.sleep(0.5)
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=MARGIN)
    check("gtest/terminated-by-sigterm", made != [] and proc.returncode == -signal.SIGTERM,
          f"folder {made}, status {proc.returncode}")
    check("gtest/temporary-files-removed-on-sigterm", os.listdir(tmp) == [], f"left: {os.listdir(tmp)}")


def main(argv):
    presets_path, program = argv
    with open(presets_path) as f:
        presets = json.load(f)["testPresets"]
    work = tempfile.mkdtemp(prefix="timeouts-selftest-")
    try:
        threads = [threading.Thread(target=ctest_preset, args=(work, p)) for p in presets]
        threads.append(threading.Thread(target=unittest_suite, args=(work,)))
        for t in threads:
            t.start()
        gtest_program(work, program)
        for t in threads:
            t.join()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    status = check.summary("timeouts")
    return status if check.passes else 1


if __name__ == "__main__":
    test_guard.use_temporary_root("timeouts-selftest-root-")
    sys.exit(main(sys.argv[1:]))
