"""What every Python test program of the project uses: one temporary folder
of the process's own, which every tempfile call in it (and every program it
starts with TMPDIR) uses, removed at exit and on SIGINT, SIGTERM or SIGHUP;
and, for unittest suites, a per-test time limit, so that a test that hangs
fails with its name instead of holding the suite until ctest ends it."""

import atexit
import os
import shutil
import signal
import tempfile
import unittest

# A few times the slowest case on a machine of 2 cores (the flash-image
# cases on Debian's OVMF image take some seconds each there).
PER_TEST_SECONDS = float(os.environ.get("ERRORLOG_PER_TEST_SECONDS", "60"))

_root = None


def _remove_root():
    if _root is not None and os.getpid() == _owner:
        shutil.rmtree(_root, ignore_errors=True)


def _remove_root_and_die(signum, _frame):
    _remove_root()
    signal.signal(signum, signal.SIG_DFL)
    os.kill(os.getpid(), signum)


def use_temporary_root(prefix):
    """Makes the process's temporary folder and returns it."""
    global _root, _owner
    if _root is None:
        _owner = os.getpid()
        _root = tempfile.mkdtemp(prefix=prefix)
        tempfile.tempdir = _root
        os.environ["TMPDIR"] = _root
        atexit.register(_remove_root)
        for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(signum, _remove_root_and_die)
    return _root


class TestTimeout(Exception):
    pass


class GuardedTestCase(unittest.TestCase):
    """A test case that fails, by its name, once it runs longer than
    PER_TEST_SECONDS; a program it waits for is ended with it. A subTest
    records the timeout and goes on to the next case: the limit strikes
    again every second after, so that a test of many hanging cases still
    ends soon after its limit."""

    def run(self, result=None):
        def expire(_signum, _frame):
            raise TestTimeout(f"{self.id()} ran longer than its limit of {PER_TEST_SECONDS:g} s")

        previous = signal.signal(signal.SIGALRM, expire)
        signal.setitimer(signal.ITIMER_REAL, PER_TEST_SECONDS, 1.0)
        try:
            return super().run(result)
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            signal.signal(signal.SIGALRM, previous)
