"""The PASS/FAIL lines of the host-side firmware checks, which flash_test.sh
counts: one line per check, with what differed below a failed one."""


class Checks:
    def __init__(self, prefix=""):
        self.prefix = prefix
        self.passes = 0
        self.failures = 0

    def __call__(self, name, passed, detail=""):
        print(f"{'PASS' if passed else 'FAIL'} {self.prefix}{name}")
        if passed:
            self.passes += 1
        else:
            self.failures += 1
            if detail:
                print(f"     {detail}")
        return passed

    def summary(self, stage):
        """Prints "<stage>: N passed, N failed" and returns the exit status."""
        print(f"{stage}: {self.passes} passed, {self.failures} failed")
        return 1 if self.failures else 0
