#!/usr/bin/env python3
"""The main job (scripts/main_job.py) ended by a signal mid-boot: SIGINT,
SIGTERM and SIGHUP, each sent to the job's process and to its process group
while its BMC boot runs (QEMU and ipmi_sim both up). The job must end within
a few seconds with one line naming the signal and no traceback, with the
status of that signal, and leave no process it started: every process of the
job carries a mark in its environment, and none with it may be left.

  main_job_interrupt_test.py HARNESS_DIR ELOGDECODE"""

import os
import signal
import subprocess
import sys
import tempfile
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
from helpers.pass_fail import Checks  # noqa: E402

check = Checks("main-job-interrupt/")
# Seconds from the signal to the job's end, its processes' included.
END_LIMIT = 20
# Seconds for the boot to have QEMU and ipmi_sim running.
START_LIMIT = 180

# The job in a child: the main job's BMC boot step, with the handling of
# signals main() has, its files in a folder of the test's own.
CHILD = """
import importlib.util, os, sys
module_spec = importlib.util.spec_from_file_location("main_job", os.path.join(sys.argv[1], "main_job.py"))
main_job = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(main_job)
main_job.OUT, main_job.FIRMWARE, main_job.ELOGDECODE = sys.argv[2:5]
main_job.stop_on_signals()
steps = []
try:
    steps.append(main_job.Step(1, 1, "boot with a BMC", "The BMC boot, to be interrupted."))
    main_job.bmc_boot_step(steps[-1])
except main_job.JobInterrupted as stop:
    sys.exit(main_job.interrupted(stop, steps))
sys.exit(0)
"""


def marked(mark):
    """(pid, command name) of every process whose environment holds the mark."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if mark not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/comm") as f:
                found.append((int(entry), f.read().strip()))
        except OSError:
            continue
    return found


def one_case(signum, to_group, harness_dir, decoder):
    name = f"{signal.Signals(signum).name}-to-{'group' if to_group else 'process'}"
    token = uuid.uuid4().hex
    mark = f"ERRORLOG_JOB_MARK={token}".encode()
    with tempfile.TemporaryDirectory(prefix="main-job-interrupt-") as out, \
            tempfile.TemporaryFile("w+") as output:
        env = dict(os.environ, ERRORLOG_JOB_MARK=token, PYTHONDONTWRITEBYTECODE="1")
        job = subprocess.Popen([sys.executable, "-c", CHILD, os.path.join(ROOT, "scripts"), out, harness_dir,
                                decoder], stdout=output, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                               env=env, start_new_session=True)
        try:
            deadline = time.monotonic() + START_LIMIT
            names = set()
            while time.monotonic() < deadline and job.poll() is None:
                names = {comm for _, comm in marked(mark)}
                if "ipmi_sim" in names and any(n.startswith("qemu-system") for n in names):
                    break
                time.sleep(0.2)
            running = job.poll() is None and "ipmi_sim" in names and any(n.startswith("qemu") for n in names)
            if not check(f"{name}/boot-running", running, f"processes of the job: {sorted(names)}"):
                return
            time.sleep(1)  # the boot under way
            sent = time.monotonic()
            (os.killpg if to_group else os.kill)(job.pid, signum)
            try:
                status = job.wait(timeout=END_LIMIT)
            except subprocess.TimeoutExpired:
                status = None
            # The job's children are ended before it exits: none may be left then.
            left = marked(mark)
            check(f"{name}/ends-in-time", status is not None, f"still running {END_LIMIT} s after the signal")
            check(f"{name}/no-process-left", left == [], f"left: {left}")
            check(f"{name}/status", status == 128 + signum, f"exit status {status}, expected {128 + signum}")
            output.seek(0)
            lines = output.read().splitlines()
            expected = (f"main: stopped by {signal.Signals(signum).name} in step 'boot with a BMC'; "
                        f"every process it started has ended")
            check(f"{name}/one-line", lines[-1:] == [expected] and not any("Traceback" in l for l in lines),
                  f"last lines: {lines[-5:]}")
            print(f"     ended {time.monotonic() - sent:.1f} s after the signal")
        finally:
            # Whatever the outcome, nothing of the test's own is left running.
            for pid, _ in marked(mark):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            if job.poll() is None:
                job.kill()
            job.wait()


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    harness_dir, decoder = argv
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        for to_group in (False, True):
            one_case(signum, to_group, harness_dir, decoder)
    return check.summary("main-job-interrupt")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
