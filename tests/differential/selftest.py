#!/usr/bin/env python3
"""Shows that run_differential.py catches a wrong elogsim.

Runs the differential runner against small wrappers around the real elogsim
that each spoil its answer in one way (one SEL byte, one descriptor byte, a
lost bad-line report, a wrong exit status, a reordered key, a dropped line,
a wrong name or byte in the text format).
Every spoiled run must fail with a DIFF line; the unspoiled wrapper must pass.
"""

import os
import stat
import subprocess
import sys
import tempfile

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
    return subprocess.run([sys.executable, os.path.join(HERE, "run_differential.py"),
                           "--elogsim", wrapper, "--count", "150", "--show", "1", "--settings", "3",
                           "--no-reach-check"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def main(argv):
    if len(argv) != 1:
        print("usage: selftest.py PATH-OF-ELOGSIM")
        return 2
    real = os.path.abspath(argv[0])
    failures = 0
    with tempfile.TemporaryDirectory(prefix="elogsim-diff-self-") as d:
        for mode in ["none"] + MODES:
            path = os.path.join(d, "elogsim-" + mode)
            with open(path, "w") as f:
                f.write(WRAPPER % {"real": real, "mode": mode})
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
            p = run(path)
            text = p.stdout.decode()
            if mode == "none":
                ok = p.returncode == 0 and "OK:" in text
            else:
                ok = p.returncode == 1 and "DIFF [" in text and "FAILED:" in text
            print("%-14s %s (exit %d)" % (mode, "as expected" if ok else "NOT AS EXPECTED",
                                          p.returncode))
            if not ok:
                failures += 1
                print(text[-3000:])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
    import test_guard  # noqa: E402
    test_guard.use_temporary_root("elogsim-diff-self-")
    sys.exit(main(sys.argv[1:]))
