"""The runner of the self-tests that show a checking program catches what it
must: for each case a stand-in program, written here, plays the checked tool
(around the real one, its answer spoiled in one way or left alone); the
checking program runs against it, and the case passes when that run ends as
the case wants. One PASS/FAIL line a case, with the end of the run's output
below a failed one, and "STAGE: N passed, N failed" last."""

import os
import re
import stat
import subprocess
import sys
import tempfile

from helpers.pass_fail import Checks


def stand_in(folder, name, source):
    """Writes SOURCE as the executable program NAME in FOLDER; its path."""
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(source)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return path


def python_run(*command):
    """The checking program run with this interpreter: (status, output with standard error)."""
    p = subprocess.run([sys.executable, *command], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return p.returncode, p.stdout.decode("utf-8", "replace")


def closing_counts(stage, text):
    """(passed, failed) of the run's last "STAGE: N passed, N failed" line, or None."""
    found = re.findall(rf"^{re.escape(stage)}: (\d+) passed, (\d+) failed$", text, re.M)
    return tuple(map(int, found[-1])) if found else None


def passed_all(stage, status, text):
    """The run passed: status 0 and a closing line with checks and no failure."""
    counts = closing_counts(stage, text)
    return status == 0 and counts is not None and counts[0] > 0 and counts[1] == 0


def failed_some(stage, status, text):
    """The run failed: status 1 and a closing line that counts a failure."""
    counts = closing_counts(stage, text)
    return status == 1 and counts is not None and counts[1] > 0


def run_cases(stage, cases):
    """CASES: (name, source, run, judge) each; run(path of the stand-in)
    gives (status, output) of the checking program, judge(status, output)
    whether it ended as wanted. Returns the exit status."""
    check = Checks(f"{stage}/")
    with tempfile.TemporaryDirectory(prefix=f"{stage}-") as folder:
        for name, source, run, judge in cases:
            status, text = run(stand_in(folder, name, source))
            check(name, judge(status, text), f"exit {status}; the run's output ends:\n{text[-3000:]}")
    return check.summary(stage)
