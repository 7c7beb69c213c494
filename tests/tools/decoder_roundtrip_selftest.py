#!/usr/bin/env python3
"""Shows that decoder_roundtrip.py catches a wrong elogdecode or elogsim.

Runs the round trip against small wrappers around the real elogdecode that
each spoil its answers in one way: a narrowed value, a widened one, a field
left out, a pinned field called open, an example that writes other bytes, a
record called not written, a lost answer, a wrong packed byte, a form in the
catalogue that no answer gives; and around the real elogsim: an exit status
other than 0 or 1, an object lost for a line.  Every spoiled run must fail;
the unspoiled wrapper must pass. One PASS or FAIL line a wrapper;
"roundtrip-selftest: N passed, N failed" last.
"""

import os
import sys

from helpers import spoiled_runs

HERE = os.path.dirname(os.path.abspath(__file__))

WRAPPER = r'''#!/usr/bin/env python3
import json, subprocess, sys
p = subprocess.run([%(real)r] + sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
out = p.stdout.decode().splitlines()
mode = %(mode)r
done = [False]

def spoil_answers(fn):
    for i, line in enumerate(out):
        o = json.loads(line)
        for v in o.get("variants", []):
            for a in v.get("answers", []):
                if not done[0] and fn(o, v, a):
                    done[0] = True
        out[i] = json.dumps(o)

if "--fields" in sys.argv:
    pass  # the decoder's field list, which the answers are checked against, left as it is
elif "--catalog" in sys.argv:
    if mode == "extra-form":
        out.append(json.dumps({"form": "default sel a-form-no-report-reaches"}))
elif mode == "narrow":
    def fn(o, v, a):
        for f in a["fields"].values():
            if "ranges" in f and len(f["ranges"]) == 1 and f["ranges"][0] is not None and f["ranges"][0][0] == f["ranges"][0][1]:
                f["ranges"] = [[f["ranges"][0][0] + 1, f["ranges"][0][0] + 1]]
                return True
    spoil_answers(fn)
elif mode == "widen":
    # Every answer claims any byte value for the fields the record pins.
    def fn(o, v, a):
        for name in ("bus", "socket", "error_id", "location_socket"):
            f = a["fields"].get(name)
            if f is not None and "ranges" in f:
                f["ranges"] = [[0, 255]]
        return False
    spoil_answers(fn)
elif mode == "field-left-out":
    def fn(o, v, a):
        if a["fields"]:
            a["fields"].pop(next(iter(a["fields"])))
            return True
    spoil_answers(fn)
elif mode == "pinned-called-open":
    def fn(o, v, a):
        if "severity" in a["fields"] and "names" in a["fields"]["severity"]:
            del a["fields"]["severity"]
            a["open"].append("severity")
            return True
    spoil_answers(fn)
elif mode == "example-bytes":
    def fn(o, v, a):
        if a["example"]["kind"] == "pcie":
            a["example"]["bus"] = (a["example"]["bus"] + 1) %% 256
            return True
    spoil_answers(fn)
elif mode == "not-written":
    o = json.loads(out[0])
    o["variants"][0] = {"variant": o["variants"][0]["variant"], "written": False, "reason": "spoiled",
                        "tried": []}
    out[0] = json.dumps(o)
elif mode == "lost-answer":
    for i, line in enumerate(out):
        o = json.loads(line)
        v = o["variants"][0]
        if len(v.get("answers", [])) > 1:
            v["answers"] = v["answers"][:1]
            out[i] = json.dumps(o)
elif mode == "packed-byte":
    def fn(o, v, a):
        if a["packed"]:
            a["packed"][0]["value"] ^= 0x10
            return True
    spoil_answers(fn)
sys.stdout.write("".join(l + "\n" for l in out))
sys.stderr.write(p.stderr.decode())
sys.exit(p.returncode)
'''

# Around elogsim: all of its output, but the status of a crash; or its
# output without its last object.
ELOGSIM_WRAPPER = r'''#!/usr/bin/env python3
import subprocess, sys
p = subprocess.run([%(real)r] + sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
out = p.stdout.decode().splitlines()
status = 134 if %(mode)r == "elogsim-crash" else p.returncode
if %(mode)r == "elogsim-lost-line":
    out = out[:-1]
sys.stdout.write("".join(l + "\n" for l in out))
sys.stderr.write(p.stderr.decode())
sys.exit(status)
'''

ELOGSIM_MODES = {"elogsim-crash": "elogsim exited 134", "elogsim-lost-line": "elogsim answered lines"}

MODES = ["narrow", "widen", "field-left-out", "pinned-called-open", "example-bytes", "not-written", "lost-answer",
         "packed-byte", "extra-form"]


# Short runs; only the spoiled catalogue needs the check that every form is
# reached, and it must name the made-up form.
def run(elogsim, wrapper, examples, reach):
    cmd = [os.path.join(HERE, "decoder_roundtrip.py"), "--elogsim", elogsim, "--elogdecode", wrapper,
           "--examples", examples, "--settings", "2", "--count", "150", "--show", "1"]
    if not reach:
        cmd.append("--no-reach-check")
    return spoiled_runs.python_run(*cmd)


def as_wanted(mode):
    if mode in ELOGSIM_MODES:
        return lambda status, text: status == 1 and ELOGSIM_MODES[mode] in text
    if mode == "none":
        return lambda status, text: spoiled_runs.passed_all("roundtrip", status, text)
    if mode == "extra-form":
        return lambda status, text: spoiled_runs.failed_some("roundtrip", status, text) and \
            "NOT REACHED: no report was answered by the form default sel a-form-no-report-reaches" in text
    return lambda status, text: spoiled_runs.failed_some("roundtrip", status, text) and "\n     [" in text


def case(mode, elogsim, real, examples):
    if mode in ELOGSIM_MODES:
        return (mode, ELOGSIM_WRAPPER % {"real": elogsim, "mode": mode},
                lambda path: run(path, real, examples, reach=False), as_wanted(mode))
    return ("elogdecode-" + mode, WRAPPER % {"real": real, "mode": mode},
            lambda path: run(elogsim, path, examples, reach=mode == "extra-form"), as_wanted(mode))


def main(argv):
    if len(argv) != 3:
        print("usage: decoder_roundtrip_selftest.py ELOGSIM ELOGDECODE EXAMPLES-DIR")
        return 2
    elogsim, real, examples = (os.path.abspath(a) for a in argv)
    return spoiled_runs.run_cases("roundtrip-selftest", [case(mode, elogsim, real, examples)
                                                         for mode in ["none"] + MODES + list(ELOGSIM_MODES)])


if __name__ == "__main__":
    from helpers import test_guard
    test_guard.use_temporary_root("elogdecode-roundtrip-self-")
    sys.exit(main(sys.argv[1:]))
