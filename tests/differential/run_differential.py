#!/usr/bin/env python3
"""Differential test: elogsim against the independent model of model.py.

For each setting (record variant, --ecc-nodes value, with or without
--trace; generate.SETTINGS and four more drawn from the seed) it generates a seeded batch of reports with generate.py, runs the
built elogsim on them with --format json, computes the expected output with
the model, and compares line by line:

  - a processed line must be exactly the model's line, byte for byte, in the
    interface's key order;
  - a bad line must be {"line":N,"error":"..."} with a non-empty reason, and
    standard error must carry "elogsim: line N: ..." for it, in order;
  - the exit status must be 1 when any line was bad, else 0;
  - the same run in --format text must show the same bytes, in spaced hex,
    with the event type, sensor type and event offset named by what those
    bytes hold, and a bad-input line for each bad line.

Prints a PASS or FAIL line per setting, the first differences and their
input lines below a failed one, and "differential: N passed, N failed" last;
exits 1 on any failure. It also fails when the generated reports did not reach every case listed in
required_hits() (every bank kind row with each state, every channel and
instance code, each ECC symbol size with both classes, NULL records, bad
lines, ...), as the model records them while it runs.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree clean

from helpers import generate, model  # noqa: E402
from helpers.pass_fail import Checks  # noqa: E402


def required_hits():
    """The model's rows and cases that one run of all settings must reach, so
    that a change to the generator cannot quietly stop testing one of them."""
    need = []
    for v in ("default", "f17m3"):
        need += ["%s: bad line" % v]
        for k in ("mca", "pcie", "memtest", "oem40", "oem50", "oem60"):
            need += ["%s: %s record" % (v, k), "%s: %s null record" % (v, k)]
        need += ["%s: ecc unusable syndrome" % v]
        for size in ((4, 8, 16) if v == "f17m3" else (4, 8)):
            need += ["%s: ecc size %d class %d" % (v, size, c) for c in (1, 2)]
    f = "f17m3: f17 "
    need += [f + "bank index not below bank count", f + "sel no row",
             f + "sel row without val", f + "sel umc null location",
             "f17m3: sel bytes 0-1 carried over from an earlier report",
             "f17m3: oem60 flags bit 2 0", "f17m3: oem60 flags bit 2 1"]
    need += [f + "desc umc ext %s" % e for e in (0, 4, 5, "other")]
    need += [f + "sel umc ext %s" % e for e in (0, 4, 5, "other")]
    need += [f + "desc data fabric syndv %d" % s for s in (0, 1)]
    need += [f + "sel umc channel %s" % c for c in list(range(8)) + ["above 7"]]
    need += [f + "sel umc instance %d" % i for i in list(range(8)) + [255]]
    for hw, ty in sorted(model.F17_SEL_ROWS):
        for s in (0, 1):
            for u in (0, 1):
                need.append(f + "sel row %02x/%d syndv %d uc %d" % (hw, ty, s, u))
    d = "default: default "
    need += [d + "umc entry of a die above 3", d + "desc ('df',)", d + "sel ('df',) entry -"]
    for e in (0, 4, 5):
        need.append(d + "desc ('umc', %d)" % e)
        need += [d + "sel ('umc', %d) entry %d" % (e, i) for i in range(8)]
    return need


# What the text format must call the values the driver uses.
EVENT_TYPE_NAMES = {0x01: "single-bit ecc", 0x02: "multi-bit ecc", 0x03: "parity memory error",
                    0x09: "pci parity error", 0x0A: "pci system error", 0x90: "oem"}
SENSOR_TYPE_NAMES = {0x0C: "memory", 0x13: "critical interrupt", 0xC0: "oem"}
OFFSET_NAMES = {(0x0C, 0): "correctable ecc", (0x0C, 1): "uncorrectable ecc",
                (0x0C, 4): "memory device disabled", (0x13, 4): "pci perr",
                (0x13, 5): "pci serr"}


def text_blocks(text):
    """Splits --format text output into {line, head, smbios, smbios_notes, sel, sel_notes}."""
    blocks = []
    cur = None
    part = None
    for raw in text.splitlines():
        if raw.startswith("line "):
            head, _, rest = raw[5:].partition(": ")
            cur = {"line": int(head) if head.isdigit() else None, "head": rest,
                   "smbios": None, "smbios_notes": [], "sel": None, "sel_notes": []}
            blocks.append(cur)
            part = None
        elif cur is not None and raw.startswith("  SMBIOS ") and "): " in raw:
            cur["smbios"] = raw.split("): ", 1)[1].strip()
            part = "smbios_notes"
        elif cur is not None and raw.startswith("  SEL ") and "): " in raw:
            cur["sel"] = raw.split("): ", 1)[1].strip()
            part = "sel_notes"
        elif cur is not None and part and raw.strip():
            cur[part].append(raw.strip().lower())
    return blocks


def check_text(cmd, expected, differ):
    """The same facts in --format text: bytes in spaced hex, and the names of
    the event type, sensor type and event offset that those bytes carry."""
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    blocks = text_blocks(proc.stdout.decode("utf-8", "replace"))
    for i in range(max(len(expected), len(blocks))):
        exp = expected[i] if i < len(expected) else None
        got = blocks[i] if i < len(blocks) else None
        n = exp["line"] if exp else None
        if exp is None or got is None or got["line"] != n:
            differ(n, "text format: report blocks out of step",
                   "line %s" % n, got and "line %s: %s" % (got["line"], got["head"]))
            return
        if "error" in exp:
            if got["smbios"] is not None or got["sel"] is not None or "bad" not in got["head"]:
                differ(n, "text format: expected a bad-input line", None, got["head"])
            continue
        if got["head"] != exp["kind"]:
            differ(n, "text format: kind", exp["kind"], got["head"])
        for key, notes in (("smbios", "smbios_notes"), ("sel", "sel_notes")):
            want = exp[key]
            spaced = " ".join(want[j:j + 2] for j in range(0, len(want), 2)) if want else "none"
            if got[key] != spaced:
                differ(n, "text format: %s bytes" % key, spaced, got[key])
                continue
            if not want:
                continue
            data = bytes.fromhex(want)
            text = " | ".join(got[notes])
            if key == "smbios":
                name = EVENT_TYPE_NAMES.get(data[0])
                if name and "event type 0x%02x: %s" % (data[0], name) not in text:
                    differ(n, "text format: event type name %r" % name, spaced, text)
            else:
                name = SENSOR_TYPE_NAMES.get(data[10])
                if name and "sensor type 0x%02x: %s" % (data[10], name) not in text:
                    differ(n, "text format: sensor type name %r" % name, spaced, text)
                off = data[13] & 0x0F
                name = OFFSET_NAMES.get((data[10], off))
                said = "event data 1 0x%02x: offset %d %s" % (data[13], off, name)
                if name and (said not in text or (name == "correctable ecc"
                                                  and "uncorrectable" in text)):
                    differ(n, "text format: event offset name %r" % name, spaced, text)


def compact(obj):
    return json.dumps(obj, separators=(",", ":"))


def run_setting(check, elogsim, index, setting, seed, count, workdir, show, hits, examples=None):
    variant, ecc_arg, nodes, trace = setting
    if examples:
        path = os.path.join(examples, variant + ".jsonl")
        with open(path) as f:
            lines = f.read().split("\n")
        if lines and lines[-1] == "":
            lines.pop()
    else:
        lines = generate.Gen(seed * 1000 + index).lines(variant == "f17m3", count)
        path = os.path.join(workdir, "input-%02d-%s.jsonl" % (index, variant))
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
    cmd = [elogsim, "--variant", variant, "--format", "json"]
    if ecc_arg is not None:
        cmd += ["--ecc-nodes", ecc_arg]
    if trace:
        cmd.append("--trace")
    cmd.append(path)
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120)
    actual = proc.stdout.decode("utf-8", "replace").splitlines()
    errors = proc.stderr.decode("utf-8", "replace").splitlines()
    expected = model.run(variant, nodes, lines, trace, hits)

    name = "%s%s --ecc-nodes %s%s" % ("examples: " if examples else "", variant,
                                      ecc_arg if ecc_arg else "(default)",
                                      " --trace" if trace else "")
    diffs = []

    def differ(n, what, exp, act):
        diffs.append((n, what, exp, act))

    for i in range(max(len(expected), len(actual))):
        exp = expected[i] if i < len(expected) else None
        act = actual[i] if i < len(actual) else None
        n = exp["line"] if exp else None
        if exp is None:
            differ(None, "extra output line", None, act)
            continue
        if act is None:
            differ(n, "missing output line", compact(exp), None)
            continue
        if "error" in exp:
            try:
                got = json.loads(act)
            except ValueError:
                got = None
            ok = (isinstance(got, dict) and set(got) == {"line", "error"}
                  and got["line"] == n and isinstance(got["error"], str) and got["error"])
            if not ok:
                differ(n, "expected a bad line (model: %s)" % exp["error"],
                       compact({"line": n, "error": "..."}), act)
        elif act != compact(exp):
            differ(n, "output differs", compact(exp), act)

    bad = [o["line"] for o in expected if "error" in o]
    said = []
    for e in errors:
        if e.startswith("elogsim: line "):
            said.append(int(e[len("elogsim: line "):].split(":")[0]))
    if said != bad:
        differ(None, "standard error: bad lines %s not named, lines %s named but good"
               % (sorted(set(bad) - set(said))[:10], sorted(set(said) - set(bad))[:10]),
               None, None)
    want_rc = 1 if bad else 0
    if proc.returncode != want_rc:
        differ(None, "exit status %d, expected %d" % (proc.returncode, want_rc), None, None)

    text_cmd = [c if c != "json" else "text" for c in cmd]
    check_text(text_cmd, expected, differ)

    shown = []
    for n, what, exp, act in diffs[:show]:
        shown.append("DIFF [%s] line %s: %s" % (name, n, what))
        if n is not None:
            shown.append("  input:    %s" % lines[n - 1])
        if exp is not None:
            shown.append("  expected: %s" % exp)
        if act is not None:
            shown.append("  actual:   %s" % act)
    reports = len([o for o in expected])
    check("%s (%d lines, %d outputs, %d bad)" % (name, len(lines), reports, len(bad)), not diffs,
          "\n".join(["%d differences" % len(diffs)] + shown))


def main(argv):
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--elogsim", required=True, help="path of the built elogsim")
    p.add_argument("--seed", type=int, default=20261222)
    p.add_argument("--count", type=int, default=300, help="input lines per setting")
    p.add_argument("--show", type=int, default=5, help="differences shown per setting")
    p.add_argument("--keep", help="directory to keep the generated inputs in")
    p.add_argument("--settings", type=int, default=1000,
                   help="run only the first N settings (short runs)")
    p.add_argument("--examples", help="directory of the example inputs, run under every setting too")
    p.add_argument("--no-reach-check", action="store_true",
                   help="do not require every listed case to be reached (short runs)")
    a = p.parse_args(argv)

    check = Checks("differential/")
    hits = set()
    settings = (generate.SETTINGS + generate.random_settings(a.seed))[:a.settings]
    if a.keep:
        os.makedirs(a.keep, exist_ok=True)
        workdir = a.keep
        for i, s in enumerate(settings):
            run_setting(check, a.elogsim, i, s, a.seed, a.count, workdir, a.show, hits)
    else:
        with tempfile.TemporaryDirectory(prefix="elogsim-diff-") as workdir:
            for i, s in enumerate(settings):
                run_setting(check, a.elogsim, i, s, a.seed, a.count, workdir, a.show, hits)
    if a.examples:
        for i, s in enumerate(settings):
            run_setting(check, a.elogsim, i, s, a.seed, a.count, None, a.show, set(), a.examples)
    if not a.no_reach_check:
        check.all_reached("every listed case reached by the generated reports",
                          [h for h in required_hits() if h not in hits], "change the seed, the count or the generator")
    return check.summary("differential")


if __name__ == "__main__":
    from helpers import test_guard
    test_guard.use_temporary_root("elogsim-diff-")
    sys.exit(main(sys.argv[1:]))
