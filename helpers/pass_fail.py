"""The PASS/FAIL lines of the project's Python checks, in the format of
pass_fail.sh beside it: one line per check, with what differed below a
failed one (each of its lines indented), and a closing "STAGE: N passed, N failed". Checks made from
several threads are counted and printed whole, one at a time."""

import threading


class Checks:
    def __init__(self, prefix=""):
        self.prefix = prefix
        self.passes = 0
        self.failures = 0
        self._lock = threading.Lock()

    def __call__(self, name, passed, detail=""):
        with self._lock:
            print(f"{'PASS' if passed else 'FAIL'} {self.prefix}{name}", flush=True)
            if passed:
                self.passes += 1
            else:
                self.failures += 1
                for line in str(detail).splitlines():
                    print(f"     {line}", flush=True)
        return passed

    def all_reached(self, name, missing, advice):
        """A coverage check: passed when nothing is MISSING; else how many,
        ADVICE, and a "NOT REACHED: ..." line for each one below it."""
        return self(name, not missing, "\n".join([f"{len(missing)} not reached; {advice}"]
                                                 + [f"NOT REACHED: {m}" for m in missing]))

    def summary(self, stage):
        """Prints "<stage>: N passed, N failed" and returns the exit status."""
        print(f"{stage}: {self.passes} passed, {self.failures} failed", flush=True)
        return 1 if self.failures else 0
