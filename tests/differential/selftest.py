#!/usr/bin/env python3
"""Shows that run_differential.py catches a wrong elogsim.

Runs the differential runner against small wrappers around the real elogsim
that each spoil its answer in one way (one SEL byte, one descriptor byte, a
lost bad-line report, a wrong exit status, a reordered key, a dropped line,
a wrong name or byte in the text format).
Every spoiled run must fail with a DIFF line; the unspoiled wrapper must pass.
One PASS or FAIL line a wrapper; "differential-selftest: N passed, N failed" last.
"""

import os
import sys

from helpers import spoiled_runs

HERE = os.path.dirname(os.path.abspath(__file__))

WRAPPER = r'''#!/usr/bin/env python3
import json, subprocess, sys
p = subprocess.run([%(real)r] + sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
out = p.stdout.decode().splitlines()
err = p.stderr.decode()
rc = p.returncode
mode = %(mode)r
if "text" in sys.argv:
    if mode == "text-name":
        out = [l.replace("PCI SERR", "PCI PERR") for l in out]
    elif mode == "text-byte":
        for i, l in enumerate(out):
            if l.startswith("  SEL ") and not l.endswith("none"):
                out[i] = l[:-1] + ("0" if l[-1] != "0" else "1")
                break
    mode = "none"
def first(pred):
    for i, l in enumerate(out):
        if pred(json.loads(l)):
            return i
    # nothing to spoil: hand the answer on unchanged, which the run must accept
    sys.stdout.write(p.stdout.decode()); sys.stderr.write(err); sys.exit(rc)
if mode == "sel-byte":
    i = first(lambda o: o.get("sel"))
    o = json.loads(out[i]); s = o["sel"]
    o["sel"] = s[:-1] + ("0" if s[-1] != "0" else "1")
    out[i] = json.dumps(o, separators=(",", ":"))
elif mode == "smbios-extra":
    i = first(lambda o: o.get("smbios") and o["kind"] == "mca")
    o = json.loads(out[i]); s = o["smbios"]
    o["smbios"] = s[:6] + ("ff" if s[6:] != "ff" else "00")
    out[i] = json.dumps(o, separators=(",", ":"))
elif mode == "lost-error":
    i = first(lambda o: "error" in o)
    o = json.loads(out[i])
    out[i] = json.dumps({"line": o["line"], "kind": "pcie", "smbios": None, "sel": None},
                        separators=(",", ":"))
elif mode == "exit-status":
    rc = 0
elif mode == "key-order":
    i = first(lambda o: "kind" in o)
    o = json.loads(out[i])
    out[i] = json.dumps(dict(sorted(o.items())), separators=(",", ":"))
elif mode == "dropped-line":
    del out[len(out) // 2]
sys.stdout.write("".join(l + "\n" for l in out))
sys.stderr.write(err)
sys.exit(rc)
'''

MODES = ["sel-byte", "smbios-extra", "lost-error", "exit-status", "key-order", "dropped-line",
         "text-name", "text-byte"]


def run(wrapper):
    return spoiled_runs.python_run(os.path.join(HERE, "run_differential.py"), "--elogsim", wrapper, "--count", "150",
                                   "--show", "1", "--settings", "3", "--no-reach-check")


def as_wanted(mode):
    if mode == "none":
        return lambda status, text: spoiled_runs.passed_all("differential", status, text)
    return lambda status, text: spoiled_runs.failed_some("differential", status, text) and "DIFF [" in text


def main(argv):
    if len(argv) != 1:
        print("usage: selftest.py PATH-OF-ELOGSIM")
        return 2
    real = os.path.abspath(argv[0])
    return spoiled_runs.run_cases("differential-selftest", [
        ("elogsim-" + mode, WRAPPER % {"real": real, "mode": mode}, run, as_wanted(mode))
        for mode in ["none"] + MODES])


if __name__ == "__main__":
    from helpers import test_guard
    test_guard.use_temporary_root("elogsim-diff-self-")
    sys.exit(main(sys.argv[1:]))
