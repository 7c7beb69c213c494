#!/usr/bin/env python3
"""Round trip: every report elogsim accepts, read back by elogdecode.

The reports are the example files and the differential test's generated
reports, under every setting the differential test uses (both variants,
every --ecc-nodes list, the same seed and count).  For each setting, elogsim
gives the descriptor and SEL record of every report; elogdecode decodes them
in the report's variant; then:

  - every record is decoded as written by the driver, and one of its
    answers covers the report (decoder_answers.covers: the report's own
    kind and fields, computed from the report with the independent model);
  - every answer names each field of its kind once (pinned, packed or open);
  - every answer's example, and copies of it with the answer's open fields
    changed at random and its pinned fields drawn at random from the values
    it allows, fed to elogsim under the same setting, give exactly the
    record's bytes (record ID and timestamp aside): no answer stands for a
    report that writes other bytes, nor claims more values than give them;
  - over the whole run every record form of elogdecode --catalog is the
    answer for some report, so that no form goes untested.

--platform picks the platform elogdecode is told of: "wide" (no bound but
PCI's: devices below 32, functions below 8), "default" (its own default) or
"small" (1 socket, 2 dies, 4 channels, 1 DIMM). A report that names a place
the platform does not have is not expected to be answered, and skipped; the
reach check holds for "wide" only.

Prints a PASS or FAIL line per setting, the first failures and their input
lines below a failed one, and "roundtrip: N passed, N failed" last; exits 1
on any failure.
"""

import argparse
import json
import os
import random
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True

from helpers import decoder_answers, generate, model  # noqa: E402
from helpers.pass_fail import Checks  # noqa: E402

# Bytes of a record that the decoder judges: a SEL record's ID and timestamp are the BMC's.
SEL_JUDGED = [2, 7, 8, 9, 10, 11, 12, 13, 14, 15]


def judged(kind, hex_bytes):
    b = bytes.fromhex(hex_bytes)
    return bytes(b[i] for i in SEL_JUDGED) if kind == "sel" else b


def run(cmd, stdin_text=None):
    proc = subprocess.run(cmd, input=stdin_text, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=600)
    return proc


def report_line_numbers(path):
    """The lines of an elogsim input that elogsim answers: all but the blank
    ones and those starting with # (after blanks), counted from 1."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    numbers = []
    for n, line in enumerate(lines, 1):
        rest = line.lstrip(b" \t\r\n")
        if rest and not rest.startswith(b"#"):
            numbers.append(n)
    return numbers


def elogsim_outputs(elogsim, variant, ecc_arg, path):
    """elogsim's objects for the input file: exit status 0 or 1 (a bad line)
    and one object per answered line, in order; anything else ends the run."""
    cmd = [elogsim, "--variant", variant, "--format", "json"]
    if ecc_arg is not None:
        cmd += ["--ecc-nodes", ecc_arg]
    proc = run(cmd + [path])
    if proc.returncode not in (0, 1):
        raise SystemExit("elogsim exited %d: %s" % (proc.returncode, proc.stderr[:2000]))
    outs = [json.loads(line) for line in proc.stdout.splitlines()]
    want = report_line_numbers(path)
    got = [o.get("line") for o in outs]
    if got != want:
        raise SystemExit("elogsim answered lines %s..., expected one object for each of lines %s... (%d, %d)"
                         % (got[:10], want[:10], len(got), len(want)))
    return outs


# elogdecode's platform options, and the counts the checks hold reports to.
PLATFORMS = {
    "wide": (["--sockets", "65536", "--dies", "65536", "--channels", "65536", "--dimms", "65536"], None),
    "default": ([], {"sockets": 2, "dies": 4, "channels": 8, "dimms": 2}),
    "small": (["--sockets", "1", "--dies", "2", "--channels", "4", "--dimms", "1"],
              {"sockets": 1, "dies": 2, "channels": 4, "dimms": 1}),
}
platform = PLATFORMS["wide"]


def decode(elogdecode, variant, kind, hexes, workdir):
    path = os.path.join(workdir, "records-%s.hex" % kind)
    with open(path, "w") as f:
        f.write("".join(h + "\n" for h in hexes))
    cmd = [elogdecode, "--variant", variant, "--format", "json"] + platform[0]
    if kind == "descriptor":
        cmd.append("--smbios")
    proc = run(cmd + [path])
    if proc.returncode != 0:
        raise SystemExit("elogdecode exited %d: %s" % (proc.returncode, proc.stderr[:2000]))
    return [json.loads(line) for line in proc.stdout.splitlines()]


def catalog_forms(elogdecode):
    proc = run([elogdecode, "--catalog", "--format", "json"])
    return {json.loads(line)["form"] for line in proc.stdout.splitlines()}


class Failures:
    """The failures of one setting, counted for its PASS or FAIL line; the
    first SHOW of the whole run are shown below it."""

    def __init__(self, show):
        self.count = 0
        self.show = show
        self.in_setting = 0
        self.shown = []

    def add(self, where, what, line=None):
        self.count += 1
        self.in_setting += 1
        if self.count <= self.show:
            self.shown.append("[%s] %s" % (where, what) + ("" if line is None else "\n  input: %s" % line))

    def setting_done(self, check, name):
        check(name, not self.in_setting, "\n".join(["%d failures" % self.in_setting] + self.shown))
        self.in_setting, self.shown = 0, []


def run_setting(check, tools, name, variant, ecc_arg, nodes, lines, workdir, failures, reached, r):
    elogsim, elogdecode = tools
    f17 = variant == "f17m3"
    path = os.path.join(workdir, "reports.jsonl")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    # (record kind, hex, input line text)
    records = {"sel": [], "descriptor": []}
    for out in elogsim_outputs(elogsim, variant, ecc_arg, path):
        if "error" in out:
            continue
        text = lines[out["line"] - 1]
        if decoder_answers.outside(*model.parse_report(text, f17), variant, platform[1]):
            continue
        if out["smbios"] is not None:
            records["descriptor"].append((out["smbios"], text))
        if out["sel"] is not None:
            records["sel"].append((out["sel"], text))

    examples = []  # (example line, record kind, the record's judged bytes, where)
    checked = 0
    for kind, items in records.items():
        if not items:
            continue
        decoded = decode(elogdecode, variant, kind, [h for h, _ in items], workdir)
        if len(decoded) != len(items):
            failures.add(name, "%d %s records, %d decoded" % (len(items), kind, len(decoded)))
            continue
        for (hex_bytes, text), d in zip(items, decoded):
            checked += 1
            where = "%s %s %s" % (name, kind, hex_bytes)
            v = d["variants"][0]
            if not v["written"]:
                failures.add(where, "not decoded as written: %s %s" % (v["reason"], v.get("tried")), text)
                continue
            for a in v["answers"]:
                why = decoder_answers.accounting_error(a, variant)
                if why:
                    failures.add(where, "answer %s: %s" % (a["form"], why), text)
                ex = json.dumps(a["example"], separators=(",", ":"))
                examples.append((ex, kind, judged(kind, hex_bytes), where))
                for _ in range(2):
                    examples.append((json.dumps(decoder_answers.varied(a["example"], a, variant, r),
                                                separators=(",", ":")), kind, judged(kind, hex_bytes),
                                     where + " (fields varied)"))
            kind_, rep = model.parse_report(text, f17)
            answer, reasons = decoder_answers.covering_answer(v["answers"], kind_, rep, variant, nodes)
            if answer is None:
                failures.add(where, "no answer covers the report: " + "; ".join(reasons), text)
            else:
                reached.add(answer["form"])

    # Every answer's example, re-encoded by elogsim, gives the record.
    seen = {}
    for ex, kind, want, where in examples:
        seen.setdefault((ex, kind, want), where)
    keys = list(seen)
    path = os.path.join(workdir, "examples.jsonl")
    with open(path, "w") as f:
        f.write("".join(ex + "\n" for ex, _, _ in keys))
    outs = elogsim_outputs(elogsim, variant, ecc_arg, path)
    by_line = {o["line"]: o for o in outs}
    for n, (ex, kind, want) in enumerate(keys, 1):
        o = by_line.get(n)
        if o is None or "error" in o:
            failures.add(seen[(ex, kind, want)], "example not accepted by elogsim: %s" % (o and o.get("error")), ex)
            continue
        got = o["smbios"] if kind == "descriptor" else o["sel"]
        if got is None or judged(kind, got) != want:
            failures.add(seen[(ex, kind, want)], "example gives %s, not the record" % got, ex)
    failures.setting_done(check, "%s (%d records, %d examples re-encoded)" % (name, checked, len(keys)))


def main(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--elogsim", required=True)
    p.add_argument("--elogdecode", required=True)
    p.add_argument("--examples", required=True, help="directory of the example inputs")
    p.add_argument("--seed", type=int, default=20261222)
    p.add_argument("--count", type=int, default=500, help="generated lines per setting")
    p.add_argument("--settings", type=int, default=1000, help="only the first N settings (short runs)")
    p.add_argument("--show", type=int, default=10)
    p.add_argument("--no-reach-check", action="store_true")
    p.add_argument("--platform", choices=sorted(PLATFORMS), default="wide")
    a = p.parse_args(argv)
    global platform
    platform = PLATFORMS[a.platform]
    decoder_answers.load_fields(a.elogdecode)

    check = Checks("roundtrip/")
    failures = Failures(a.show)
    reached = set()
    r = random.Random(a.seed)
    tools = (a.elogsim, a.elogdecode)
    settings = (generate.SETTINGS + generate.random_settings(a.seed))[:a.settings]
    with tempfile.TemporaryDirectory(prefix="elogdecode-roundtrip-") as workdir:
        for i, (variant, ecc_arg, nodes, _) in enumerate(settings):
            label = "%s --ecc-nodes %s" % (variant, ecc_arg if ecc_arg else "(default)")
            lines = generate.Gen(a.seed * 1000 + i).lines(variant == "f17m3", a.count)
            run_setting(check, tools, label, variant, ecc_arg, nodes, lines, workdir, failures, reached, r)
            with open(os.path.join(a.examples, variant + ".jsonl")) as f:
                lines = f.read().splitlines()
            run_setting(check, tools, "examples: " + label, variant, ecc_arg, nodes, lines, workdir, failures,
                        reached, r)
    if not a.no_reach_check and a.platform == "wide":
        check.all_reached("every catalogue form answered for a report",
                          ["no report was answered by the form %s" % form
                           for form in sorted(catalog_forms(a.elogdecode) - reached)],
                          "change the generator, the seed or the count")
    return check.summary("roundtrip")


if __name__ == "__main__":
    from helpers import test_guard
    test_guard.use_temporary_root("elogdecode-roundtrip-")
    sys.exit(main(sys.argv[1:]))
