#!/usr/bin/env python3
"""The main job's summary against its sections (scripts/main_job.py): the
self-check agrees with real steps (elogsim on both examples, a boot's record
digest from a debug console made here) and fails, naming the step and the
count, when a printed line or a summary count is spoiled; the records of a
debug console go to the case that announced or checked them; the examples'
bad lines are found where their comments mark them; the Linux step's
operator view puts, under each in-band sel elist line, the line of
elogdecode's listing with the same record ID and elogdecode's answers (both
run here on the records of a console made here).

  main_job_summary_test.py ELOGSIM ELOGDECODE"""

import copy
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

from helpers.pass_fail import Checks  # noqa: E402
from scripts import main_job  # noqa: E402

check = Checks("main-job/")

CONSOLE = """ErrorLogDxe boot test: scenario standard
-- dispatch
RECEIVED log type 0, logger descriptor (log type 0): 09 06 00
RECEIVED log type 1, logger sel (log type 1): 09 06 02 00 00 00 00 21 00 04 13 00 6f a5 12 19
PASS pcie-serr/entry-returns-success
PASS pcie-serr/sel-bytes
RECEIVED log type 2, logger extra 1 (log type 2): 01 02 03
PASS many-loggers
report pci-perr
RECEIVED log type 1, logger sel (log type 1): 09 06 02 00 00 00 00 21 00 04 13 00 6f a4 40 10
FAIL pci-perr/sel-bytes
4 passed, 1 failed
"""


def quiet(function, *args):
    """Runs a step function with its printing sent nowhere."""
    saved = sys.stdout
    with open(os.devnull, "w") as sink:
        sys.stdout = sink
        try:
            return function(*args)
        finally:
            sys.stdout = saved


def agrees(steps):
    return quiet(main_job.self_check, steps)


def spoiled(step, pattern):
    """A copy of STEP without its first printed line that matches PATTERN."""
    copied = copy.deepcopy(step)
    at = next(i for i, line in enumerate(copied.lines) if re.search(pattern, line))
    del copied.lines[at]
    return copied


def main(argv):
    main_job.ELOGSIM, main_job.ELOGDECODE = argv[0], argv[1]
    with tempfile.TemporaryDirectory(prefix="main-job-test-") as work:
        main_job.OUT = work
        run_checks(work)
    return 1 if check.failures else 0


def run_checks(work):

    steps = []
    for variant in ("default", "f17m3"):
        step = quiet(main_job.Step, 1, 1, f"elogsim {variant}", "")
        quiet(main_job.elogsim_step, step, variant)
        steps.append(step)
        marked = main_job.intended_bad_lines(os.path.join(ROOT, "examples", f"{variant}.jsonl"))
        check(f"{variant}/one-marked-bad-line", step.counts["bad"] == len(marked) == 1, f"{marked}, {step.counts}")
    check("elogsim-steps-agree", agrees(steps))
    for field, pattern in (("sel", r"^  SEL    \(logger B"), ("smbios", r"^  SMBIOS \(logger A"),
                           ("reports", r"^line \d+: \w+$"), ("bad", r"is bad on purpose")):
        check(f"elogsim-missing-{field}-line-caught", not agrees([spoiled(steps[0], pattern)]))
    wrong = copy.deepcopy(steps[1])
    wrong.counts["sel"] += 1
    check("elogsim-wrong-summary-count-caught", not agrees([wrong]))

    console = os.path.join(work, "debugcon.log")
    with open(console, "w") as f:
        f.write(CONSOLE)
    records = main_job.received_records(console)
    check("records-go-to-their-cases",
          [(case, log_type) for case, log_type, _ in records] ==
          [("pcie-serr", 0), ("pcie-serr", 1), ("many-loggers", 2), ("pci-perr", 1)], str(records))
    boot = quiet(main_job.Step, 1, 1, "boot", "")
    counts = quiet(main_job.show_records, boot, console)
    passed, failed = quiet(main_job.check_counts, boot, console)
    quiet(lambda: boot.done("", smbios=counts["SMBIOS"], sel=counts["SEL"], other=counts["other"], passed=passed,
                            failed=failed))
    check("boot-counts", (counts, passed, failed) == ({"SMBIOS": 1, "SEL": 2, "other": 1}, 3, 1),
          f"{counts}, {passed}, {failed}")
    check("boot-step-agrees", agrees([boot]))
    readings = [line for line in boot.lines if line.startswith("    SEL ")]
    check("boot-sel-records-decoded", len(readings) == 2 and all("LogPcieError" in r for r in readings),
          str(readings))
    for name, pattern in (("sel", main_job.RECORD_LINES["sel"]), ("other", main_job.RECORD_LINES["other"]),
                          ("checks", r"^checks: ")):
        check(f"boot-missing-{name}-line-caught", not agrees([spoiled(boot, pattern)]))

    linux_checks(work)


# Two SEL records as the BMC stored the driver's (a UMC bank's corrected DRAM
# ECC error on socket 1, die 1, bank 16; a PCIe SERR at bus 0x12, device 3,
# function 1) and one of another generator (0x0020).
LINUX_SEL = ("010002e30600002100040c006fa00101", "050002e306000021000413006fa51219",
             "090002e30600002000040700" "6fa00000")
LINUX_ELIST = ("   1 |  Pre-Init  |0000001763| Memory | Correctable ECC | Asserted | CPU 1 DIMM 0",
               "   5 |  Pre-Init  |0000001763| Critical Interrupt | PCI SERR | Asserted",
               "   9 |  Pre-Init  |0000001763| Processor | IERR | Asserted")


def linux_checks(work):
    raw = os.path.join(work, "sel.raw")
    with open(raw, "wb") as f:
        f.write(bytes.fromhex("".join(LINUX_SEL)))
    decoded = subprocess.run([main_job.ELOGDECODE, "--raw", "--format", "json", "--variant", "default", raw],
                             capture_output=True, text=True, timeout=60)
    listing = subprocess.run([main_job.ELOGDECODE, "--raw", "--list", "--variant", "default", raw],
                             capture_output=True, text=True, timeout=60)
    # The listing's lines in another order than sel elist's: they are found by record ID.
    listed = listing.stdout.splitlines()
    listed = listed[:1] + listed[1:][::-1]

    def section(name, lines):
        return [f"==== BEGIN {name}", *lines, "==== STATUS 0", "==== END"]

    console = "\r\n".join(["linux-boot: user space reached", *section("ipmitool -I open sel elist", LINUX_ELIST),
                            *section("elogdecode --inband --list", listed),
                            *section("elogdecode --raw --format json", decoded.stdout.splitlines()), ""])
    step = quiet(main_job.Step, 1, 1, "Linux", "")
    elist, objects, shown = quiet(main_job.show_operator_view, step, console)
    check("linux/elist-rows-read", elist == [row.strip() for row in LINUX_ELIST], str(elist))
    check("linux/every-record-decoded", len(objects) == 3, f"{len(objects)} objects, {decoded.stderr.strip()}")
    check("linux/every-record-listed", shown == 3 and len(listed) == 4, f"{shown} shown, {listing.stderr.strip()}")
    check("linux/listing-columns-shown",
          "  listing columns: ID      TIME (UTC)           VARIANTS       UNIT; WHERE; HOW SEVERE" in step.lines,
          str(step.lines[:3]))
    # The lines after each in-band row, up to the next row.
    beside, row = {}, None
    for line in step.lines:
        if line.startswith("  in-band "):
            row = line[len("  in-band "):].split(" |")[0].strip()
            beside[row] = []
        elif row is not None:
            beside[row].append(line)
    # Per record: its listing line (the record ID, its unit, where, how severe), then its answer.
    for record, listed_parts, parts in (
            ("1", ("      listed: 0x0001  pre-init", "memory controller (UMC) bank, DRAM ECC error (ext 0); "
                   "machine-check bank 16, socket 1, die 1; corrected"),
             ("elogdecode: memory controller (UMC) bank", "through LogMcaError", "bank_number 16",
              "socket 1", "die 1", "severity corrected")),
            ("5", ("      listed: 0x0005  pre-init", "PCIe error; PCI bus 0x12, device 3, function 1; system error"),
             ("through LogPcieError", "bus 18", "device 3", "function 1")),
            ("9", ("      listed: 0x0009  pre-init", "not the driver's"),
             ("not decoded as the driver's: ", "generator ID 0x0020"))):
        lines = beside.get(record, [])
        check(f"linux/record-{record}-listing-and-answers-beside-its-row",
              len(lines) == 2 and lines[0].startswith(listed_parts[0]) and listed_parts[1] in lines[0] and
              all(part in lines[1] for part in parts), f"{lines}, expected {listed_parts} and {parts}")
    # A record the listing does not hold is said so, and not counted as listed.
    partial = "\r\n".join(["linux-boot: user space reached", *section("ipmitool -I open sel elist", LINUX_ELIST),
                            *section("elogdecode --inband --list", listed[:2]), ""])
    missing = quiet(main_job.Step, 1, 1, "Linux", "")
    _, _, partly = quiet(main_job.show_operator_view, missing, partial)
    check("linux/unlisted-record-said-and-not-counted",
          partly == 1 and "      not in elogdecode --inband --list: record ID 0x0005" in missing.lines,
          f"{partly} shown: {[line for line in missing.lines if 'list' in line]}")
    quiet(step.say, "checks: 7 passed, 0 failed")
    answered = sum(1 for line in step.lines if line.startswith("      elogdecode: "))
    quiet(lambda: step.done("", inband=len(elist), listed=shown, answers=answered, linux_passed=7, linux_failed=0))
    check("linux/step-agrees", agrees([step]))
    for name, pattern in (("in-band", r"^  in-band "), ("listed", r"^      listed: "), ("answer", r"^      elogdecode: "),
                          ("checks", r"^checks: ")):
        check(f"linux/missing-{name}-line-caught", not agrees([spoiled(step, pattern)]))
    for name in ("inband", "listed"):
        wrong = copy.deepcopy(step)
        wrong.counts[name] += 1
        check(f"linux/wrong-summary-{name}-count-caught", not agrees([wrong]))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
