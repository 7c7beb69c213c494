#!/usr/bin/env python3
"""Measures elogdecode: records per second (one core, each variant and both,
text and JSON output, and the listing of SEL records), start-up time (an
empty input) and peak memory.

The records are drawn from what elogsim writes for the example reports: half
of them as written, half with their event bytes redrawn at random, so that
both the answered path and the not-written path are measured.

    bench/elogdecode_rate.py build/host/tools/elogsim build/host/tools/elogdecode [--count N]

A measurement, not a test: it prints figures and fails only when a program
does.
"""

import argparse
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import time

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
VARIANTS = ("default", "f17m3")
SEL_EVENT_BYTES = (13, 14, 15)


def written_records(elogsim, variant):
    run = subprocess.run([elogsim, "--variant", variant, "--format", "json",
                          os.path.join(EXAMPLES, variant + ".jsonl")],
                         capture_output=True, text=True, timeout=120, check=False)
    sel, smbios = [], []
    for line in run.stdout.splitlines():
        obj = json.loads(line)
        if obj.get("sel"):
            sel.append(bytes.fromhex(obj["sel"]))
        if obj.get("smbios"):
            smbios.append(bytes.fromhex(obj["smbios"]))
    return sel, smbios


def drawn(rng, seeds, count, event_bytes):
    out = []
    for i in range(count):
        record = bytearray(rng.choice(seeds))
        if i % 2:
            for b in event_bytes(len(record)):
                record[b] = rng.randrange(256)
        out.append(record.hex())
    return "\n".join(out) + "\n"


def measure(command, input_path):
    """Wall seconds and peak resident kilobytes of one run on one core."""
    with open(input_path, "rb") as stdin:
        start = time.perf_counter()
        run = subprocess.run(["/usr/bin/time", "-v", "taskset", "-c", "0"] + command,
                             stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True, timeout=3600, check=False)
        seconds = time.perf_counter() - start
    if run.returncode not in (0, 1):
        sys.exit("elogdecode failed: " + run.stderr[-2000:])
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr)
    return seconds, int(peak.group(1)) if peak else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("elogsim")
    parser.add_argument("elogdecode")
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--seed", type=int, default=19)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    with tempfile.TemporaryDirectory() as tmp:
        empty = os.path.join(tmp, "empty")
        open(empty, "w").close()
        # Each variant alone, and both (no --variant: every record decoded for both).
        for variant in VARIANTS + ("both",):
            if variant == "both":
                sel, smbios = [], []
                for one in VARIANTS:
                    one_sel, one_smbios = written_records(args.elogsim, one)
                    sel += one_sel
                    smbios += one_smbios
            else:
                sel, smbios = written_records(args.elogsim, variant)
            variant_flags = [] if variant == "both" else ["--variant", variant]
            inputs = {
                "sel": (drawn(rng, sel, args.count, lambda n: SEL_EVENT_BYTES), []),
                "descriptor": (drawn(rng, smbios, args.count, lambda n: range(1, n)), ["--smbios"]),
            }
            for kind, (text, flags) in inputs.items():
                path = os.path.join(tmp, variant + "-" + kind)
                with open(path, "w") as f:
                    f.write(text)
                outputs = {"text": [], "json": ["--format", "json"]}
                if kind == "sel":
                    outputs.update({"listing": ["--list"], "json listing": ["--list", "--format", "json"]})
                for output, output_flags in outputs.items():
                    command = [args.elogdecode] + variant_flags + flags + output_flags
                    startup, startup_peak = measure(command, empty)
                    seconds, peak = measure(command, path)
                    print(f"{variant} {kind}, {output}: {args.count / seconds:,.0f} records/s "
                          f"({args.count} in {seconds:.2f} s), start-up {startup * 1000:.0f} ms, "
                          f"peak {peak / 1024:.1f} MB (empty input {startup_peak / 1024:.1f} MB)")

if __name__ == "__main__":
    main()
