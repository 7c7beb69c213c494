#!/usr/bin/env python3
"""Checks the SEL a BMC simulator holds after the harness's bmc boot against
what the harness sent (its SEL-SENT and REPORT-SENT lines on the debug
console), as two IPMI suites read it back over the LAN channel:

- ipmitool's sel list -v and sel elist: every record, its sensor type, event
  description and event data as a reader of the SEL sees them;
- ipmitool's sel writeraw file and FreeIPMI's ipmi-sel --hex-dump: the same
  16 bytes per record, the BMC's record ID and timestamp included;
- elogdecode over both: the same answers for each record, and among them the
  report the harness sent for it, also where ipmitool names no sensor type.

Prints one PASS or FAIL line per check; exits 1 on any failure. With
--summary, writes the counts a reader is shown as JSON.

  bmc_sel_check.py --debugcon LOG --elist FILE --list-v FILE --raw SEL.RAW
                   --freeipmi-hex FILE --decoder ELOGDECODE --work DIR [--summary FILE]"""

import argparse
import json
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True

from helpers import decoder_answers, model  # noqa: E402
from helpers.pass_fail import Checks  # noqa: E402

check = Checks("bmc/")

# How a reader of ipmitool's lists sees each sensor type and event offset the
# driver writes: sensor type name and event description (ipmitool names no
# OEM sensor type 0xC0).
IPMITOOL_READING = {
    (0x0C, 0): ("Memory", "Correctable ECC"),
    (0x0C, 1): ("Memory", "Uncorrectable ECC"),
    (0x13, 4): ("Critical Interrupt", "PCI PERR"),
    (0x13, 5): ("Critical Interrupt", "PCI SERR"),
    (0xC0, 1): ("Unknown", ""),
    (0xC0, 2): ("Unknown", ""),
}

# The unit elogdecode must name for the OEM-type records the harness sends:
# by report kind and the bank number of its one error.
OEM_RECORD_UNIT = {
    ("mca", 0x16): "Data Fabric bank",
}

SENT = re.compile(r"^SEL-SENT id ([0-9a-f]{4}):((?: [0-9a-f]{2}){16})$")
HEX_FIELD = re.compile(r"\[([0-9A-Fa-f]{2})\]")


def sent_records(debugcon):
    """(record ID, bytes, report line) per SEL record the harness sent, in order."""
    records = []
    report = None
    with open(debugcon, encoding="latin-1") as f:
        for line in f.read().splitlines():
            if line.startswith("REPORT-SENT "):
                report = line[len("REPORT-SENT "):]
            m = SENT.match(line)
            if m:
                records.append((int(m.group(1), 16), bytes.fromhex(m.group(2)), report))
    return records


def list_v_records(path):
    """ipmitool sel list -v: (sensor type, event data, description) per record."""
    records = []
    current = None
    with open(path) as f:
        for line in f.read().splitlines():
            if line.startswith("SEL Record ID"):
                current = {}
                records.append(current)
                continue
            key, sep, value = line.partition(":")
            if current is not None and sep:
                current[key.strip()] = value.strip()
    return [(r.get("Sensor Type", "?"), r.get("Event Data", "?"), r.get("Description", "?")) for r in records]


def elist_lines(path):
    """ipmitool sel elist: record ID -> (sensor, event) of its line."""
    lines = {}
    with open(path) as f:
        for line in f.read().splitlines():
            cols = [c.strip() for c in line.split("|")]
            if len(cols) >= 5 and re.fullmatch(r"[0-9a-fA-F]+", cols[0]):
                lines[int(cols[0], 16)] = (cols[3], cols[4])
    return lines


def freeipmi_records(path):
    """ipmi-sel --hex-dump: one line per record, each byte as [XX] in record order."""
    records = []
    with open(path) as f:
        for line in f.read().splitlines():
            fields = HEX_FIELD.findall(line)
            if fields:
                records.append(bytes(int(x, 16) for x in fields))
    return records


def decode(decoder, args, path):
    """elogdecode --format json over a file: one object per record."""
    out = subprocess.run([decoder, "--variant", "default", "--format", "json", *args, path],
                         capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        raise RuntimeError(f"elogdecode {' '.join(args)} {path}: status {out.returncode}: {out.stderr.strip()}")
    return [json.loads(line) for line in out.stdout.splitlines() if line.strip()]


def default_verdict(decoded):
    return next((v for v in decoded.get("variants", []) if v["variant"] == "default"), None)


def one_error_bank(report):
    banks = [b for b in report.get("banks", []) if int(b["status"], 16) != 0]
    return int(banks[-1]["number"], 16) if banks else None


class Readings:
    """What the boot and the two SEL readers left: the records the harness
    sent, ipmitool's list and elist lines and raw SEL, FreeIPMI's hex dump."""

    def __init__(self, args):
        self.sent = sent_records(args.debugcon)
        self.listed = list_v_records(args.list_v)
        self.elist = elist_lines(args.elist)
        with open(args.raw, "rb") as f:
            self.raw = f.read()
        self.raw_records = [self.raw[i:i + 16] for i in range(0, len(self.raw), 16)]
        self.freeipmi = freeipmi_records(args.freeipmi_hex)


def check_counts_and_bytes(r, debugcon):
    check("records-sent", len(r.sent) > 0, f"no SEL-SENT line in {debugcon}")
    check("records-read-back-by-ipmitool", len(r.listed) == len(r.sent), f"{len(r.listed)} listed, {len(r.sent)} sent")
    check("sel-writeraw-bytes", len(r.raw) == 16 * len(r.sent), f"{len(r.raw)} bytes for {len(r.sent)} records")
    check("records-read-back-by-freeipmi", len(r.freeipmi) == len(r.sent),
          f"{len(r.freeipmi)} read, {len(r.sent)} sent")
    check("freeipmi-and-ipmitool-same-bytes", r.freeipmi == r.raw_records,
          "; ".join(f"record {i}: ipmitool {a.hex(' ')}, FreeIPMI {b.hex(' ')}"
                    for i, (a, b) in enumerate(zip(r.raw_records, r.freeipmi), 1) if a != b)
          or f"{len(r.raw_records)} and {len(r.freeipmi)} records")


def check_records_as_sent(r):
    """The BMC keeps bytes 2 and 7-15 as sent and gives its own ID and
    timestamp; ipmitool reads each sensor type and offset as IPMITOOL_READING
    says, and every one of the default variant reached the BMC."""
    covered = set()
    for i, (record_id, data, _) in enumerate(r.sent, 1):
        kept = r.raw_records[i - 1] if i <= len(r.raw_records) else b""
        check(f"record-{i}-stored-as-sent", kept[2:3] + kept[7:] == data[2:3] + data[7:],
              f"BMC holds {kept.hex(' ')}, harness sent {data.hex(' ')}")
        check(f"record-{i}-id-as-the-bmc-answered", kept[:2] == record_id.to_bytes(2, "little"),
              f"BMC holds {kept[:2].hex(' ')}, Add SEL Entry answered {record_id:04x}")
        key = (data[10], data[13] & 0x0F)
        covered.add(key)
        want_type, want_description = IPMITOOL_READING.get(key, ("?", "?"))
        sensor, event_data, description = r.listed[i - 1] if i <= len(r.listed) else ("-", "-", "-")
        check(f"record-{i}-sensor-type", sensor == want_type, f"got '{sensor}', expected '{want_type}'")
        check(f"record-{i}-description", description == want_description,
              f"got '{description}', expected '{want_description}'")
        check(f"record-{i}-event-data", event_data.lower() == data[13:16].hex(),
              f"got '{event_data}', expected '{data[13:16].hex()}'")
    for sensor_type, offset in IPMITOOL_READING:
        check(f"covers-{sensor_type:02x}/{offset}", (sensor_type, offset) in covered)


def decode_both_readings(args):
    """elogdecode over ipmitool's raw SEL and over ipmi-sel's hex dump as it
    printed it; empty lists when the decoder fails."""
    try:
        decoded = decode(args.decoder, ["--raw"], args.raw), \
            decode(args.decoder, ["--format-in", "ipmi-sel-hex"], args.freeipmi_hex)
        check("decoder-ran", True)
        return decoded
    except (RuntimeError, OSError, subprocess.TimeoutExpired, json.JSONDecodeError) as e:
        check("decoder-ran", False, str(e))
        return [], []


def check_decoded(r, decoded_ipmitool, decoded_freeipmi):
    """Both readings decode alike, each record to the report that wrote it,
    and an OEM-type record ipmitool cannot name to its one unit. Returns how
    many records were read back to their report."""
    check("decoded-records", len(decoded_ipmitool) == len(r.sent),
          f"{len(decoded_ipmitool)} decoded, {len(r.sent)} sent")
    decoded_to_report = 0
    for i, (_, _, report) in enumerate(r.sent, 1):
        d = decoded_ipmitool[i - 1] if i <= len(decoded_ipmitool) else {}
        f = decoded_freeipmi[i - 1] if i <= len(decoded_freeipmi) else {}
        check(f"record-{i}-same-answers-from-freeipmi",
              d.get("bytes") == f.get("bytes") and d.get("variants") == f.get("variants"),
              f"ipmitool's record: {json.dumps(d)[:300]}; FreeIPMI's: {json.dumps(f)[:300]}")
        verdict = default_verdict(d)
        if verdict is None or not verdict.get("written"):
            check(f"record-{i}-decoded-to-its-report", False,
                  f"not decoded as written: {(verdict or d).get('reason', d.get('error'))}")
            continue
        kind, rep = model.parse_report(report, False)
        answer, reasons = decoder_answers.covering_answer(verdict["answers"], kind, rep, "default", None)
        if check(f"record-{i}-decoded-to-its-report", answer is not None,
                 f"no answer holds the report {report}: {'; '.join(reasons)}"):
            decoded_to_report += 1
        # ipmitool's own line for an OEM-type record names neither sensor
        # type nor event; the decoder names the unit, and only that one.
        data = r.sent[i - 1][1]
        if data[10] == 0xC0:
            parsed = json.loads(report)
            unit = OEM_RECORD_UNIT.get((parsed["kind"], one_error_bank(parsed)), "?")
            titles = sorted({a["title"] for a in verdict["answers"]})
            line = r.elist.get(r.sent[i - 1][0])
            check(f"record-{i}-unknown-to-ipmitool-explained", line == ("Unknown", "") and titles == [unit],
                  f"sel elist {line}, decoder {titles}, expected {unit}")
    return decoded_to_report


def write_summary(path, r, decoded_to_report):
    with open(path, "w") as f:
        json.dump({"sent": len(r.sent), "ipmitool": len(r.listed), "freeipmi": len(r.freeipmi),
                   "same_bytes": r.freeipmi == r.raw_records and len(r.raw_records) == len(r.sent),
                   "decoded_to_report": decoded_to_report}, f)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("--debugcon", "--elist", "--list-v", "--raw", "--freeipmi-hex", "--decoder", "--work"):
        parser.add_argument(name, required=True)
    parser.add_argument("--summary")
    args = parser.parse_args(argv)
    decoder_answers.load_fields(args.decoder)

    readings = Readings(args)
    check_counts_and_bytes(readings, args.debugcon)
    check_records_as_sent(readings)
    decoded_to_report = check_decoded(readings, *decode_both_readings(args))
    if args.summary:
        write_summary(args.summary, readings, decoded_to_report)
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
