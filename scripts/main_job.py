#!/usr/bin/env python3
"""The main job, as a guided run (scripts/main installs the packages first).

Each step says what it builds or runs before it starts and ends with its
time; a long build or boot shows its progress every few seconds. The steps:
the host tools; elogsim on both example files (their deliberately bad lines
shown as such); elogdecode reading the f17m3 example's SEL records back to
their reports; the firmware image; a boot in OVMF under QEMU; a boot with a
BMC simulator, the SEL read back with ipmitool and FreeIPMI and decoded; a
boot from OVMF's flash with the driver added; Debian's kernel booted on the
EDK2 platform, the SEL read in-band as an operator would. A boot shows what the driver
logged (each record as the harness's loggers received it, in hex and
decoded) and one line of check counts; its full output stays in a log file
under build/main/, named there. The job ends with a table of what each step
showed and its time, and checks every count of that table against the lines
the steps printed."""

import importlib.machinery
import importlib.util
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import uuid

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

from helpers import decoder_answers, model  # noqa: E402

OUT = os.path.join(ROOT, "build", "main")
HOST_TOOLS = os.path.join(ROOT, "build", "host", "tools")
FIRMWARE = os.path.join(ROOT, "build", "firmware", "firmware")
ELOGSIM = os.path.join(HOST_TOOLS, "elogsim")
ELOGDECODE = os.path.join(HOST_TOOLS, "elogdecode")
JOBS = str(len(os.sched_getaffinity(0)))
TICK = 5.0  # seconds of silence before a progress line


class JobFailed(Exception):
    pass


# -- ending on a signal: every process the job started ends with it

ENDING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# Seconds a command's processes get after SIGTERM before SIGKILL.
END_GRACE = 10.0


class JobInterrupted(BaseException):
    """SIGINT, SIGTERM or SIGHUP to the job or its group; BaseException, so
    that no handler of failures takes it."""

    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


def stop_on_signals():
    def stop(signum, _frame):
        # The processes are being ended: a second signal does not cut that short.
        for other in ENDING_SIGNALS:
            signal.signal(other, signal.SIG_IGN)
        raise JobInterrupted(signum)

    for signum in ENDING_SIGNALS:
        signal.signal(signum, stop)


def interrupted(stop, steps):
    """The job's last line after a signal, and its exit status."""
    where = f" in step '{steps[-1].title}'" if steps else ""
    print(f"\nmain: stopped by {signal.Signals(stop.signum).name}{where}; every process it started has ended",
          flush=True)
    return 128 + stop.signum


def end_group(proc):
    """Ends a command started in a session of its own: SIGTERM to its
    group (the boot scripts then end QEMU and ipmi_sim), SIGKILL to what is
    left after END_GRACE seconds."""
    try:
        os.killpg(proc.pid, signal.SIGTERM)
        try:
            proc.wait(timeout=END_GRACE)
        except subprocess.TimeoutExpired:
            pass
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


class Step:
    """One step: its printed lines (for the self-check), its counts and what
    the summary table says of it."""

    def __init__(self, number, total, title, what):
        self.title = title
        self.lines = []
        self.counts = {}
        self.shown = ""
        self.seconds = 0.0
        self.started = time.monotonic()
        print(f"\n=== [{number}/{total}] {title}", flush=True)
        self.say(what)

    def say(self, text=""):
        for line in text.splitlines() or [""]:
            self.lines.append(line)
            print(line, flush=True)

    def done(self, shown, **counts):
        self.shown = shown
        self.counts = counts
        self.seconds = time.monotonic() - self.started
        print(f"--- {self.title}: done in {self.seconds:.1f} s", flush=True)


def run(step, command, log, watch=None, echo=None):
    """Runs COMMAND with its output in LOG. Lines matching ECHO are shown as
    they come, each once; so are the harness's group lines ("-- name") of the debug
    console file WATCH; after TICK seconds without a line, a progress line.
    Returns the exit status."""
    with open(log, "w") as out:
        # A session of its own: its whole group is ended with the job.
        proc = subprocess.Popen(command, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            return follow(step, proc, out, log, watch, echo)
        except BaseException:
            end_group(proc)
            raise


def follow(step, proc, out, log, watch, echo):
    """run's loop: the command's lines into LOG, some shown, until it ends."""
    lines = queue.Queue()

    def pump():
        for line in proc.stdout:
            lines.put(line)
        lines.put(None)

    threading.Thread(target=pump, daemon=True).start()
    start = last = time.monotonic()
    watched = 0
    echoed = set()
    ended = False
    while not ended:
        try:
            line = lines.get(timeout=0.5)
            if line is None:
                ended = True
            else:
                out.write(line)
                shown = re.sub(r"^\[ *\d+%\] ", "", line.rstrip())
                if echo and re.search(echo, line) and shown not in echoed:
                    echoed.add(shown)
                    step.say(f"  {time.monotonic() - start:5.1f} s  {shown}")
                    last = time.monotonic()
        except queue.Empty:
            pass
        if watch and os.path.exists(watch):
            with open(watch, encoding="latin-1") as f:
                groups = [g for g in f.read().splitlines() if g.startswith("-- ")]
            for g in groups[watched:]:
                step.say(f"  {time.monotonic() - start:5.1f} s  harness {g[3:]}")
                last = time.monotonic()
            watched = len(groups)
        if time.monotonic() - last >= TICK:
            step.say(f"  {time.monotonic() - start:5.1f} s  ... still running ({os.path.relpath(log, ROOT)})")
            last = time.monotonic()
    return proc.wait()


def build(step, preset, targets=()):
    """Configures and builds a preset, a line per target built."""
    log = os.path.join(OUT, f"build-{preset}.log")
    if run(step, ["cmake", "--preset", preset], log) != 0:
        raise JobFailed(f"cmake --preset {preset} failed: see {log}")
    command = ["cmake", "--build", "--preset", preset, "-j", JOBS]
    if targets:
        command += ["--target", *targets]
    if run(step, command, log + ".build", echo=r"Built target ") != 0:
        raise JobFailed(f"the {preset} build failed: see {log}.build")
    with open(log + ".build") as f:
        return len({line.split("Built target ")[1].strip() for line in f if "Built target " in line})


# -- elogsim and elogdecode on the examples

def intended_bad_lines(path):
    """The example lines a comment marks as malformed on purpose."""
    marked = set()
    comment = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if line.startswith("#"):
                comment.append(line)
                continue
            if comment and comment[0].startswith("# A malformed line"):
                marked.add(number)
            comment = []
    return marked


def elogsim_step(step, variant):
    examples = os.path.join(ROOT, "examples", f"{variant}.jsonl")
    intended = intended_bad_lines(examples)
    text = subprocess.run([ELOGSIM, "--variant", variant, examples], capture_output=True, text=True, timeout=120)
    objects = subprocess.run([ELOGSIM, "--variant", variant, "--format", "json", examples], capture_output=True,
                             text=True, timeout=120)
    results = [json.loads(line) for line in objects.stdout.splitlines() if line.strip()]
    bad = {r["line"]: r["error"] for r in results if "error" in r}
    # elogsim exits 1 for a bad line; any other bad line, or another status, fails the job.
    expected_status = 1 if intended else 0
    if text.returncode != expected_status or objects.returncode != expected_status or set(bad) != intended:
        raise JobFailed(f"elogsim on {examples}: status {text.returncode}, bad lines {sorted(bad)}, "
                        f"expected {sorted(intended)}: {text.stderr.strip()}")
    refused = re.compile(r"^line (\d+): bad input, not passed to the driver: (.*)$")
    for line in text.stdout.splitlines():
        m = refused.match(line)
        if m and int(m.group(1)) in intended:
            step.say(f"line {m.group(1)} is bad on purpose (so marked in {os.path.relpath(examples, ROOT)}): "
                     f"{m.group(2)}; elogsim passes it to no driver and exits 1")
        else:
            step.say(line)
    reports = [r for r in results if "error" not in r]
    smbios = sum(1 for r in reports if r.get("smbios"))
    sel = sum(1 for r in reports if r.get("sel"))
    step.done(f"{len(reports)} reports in; {smbios} SMBIOS descriptors, {sel} SEL records out; "
              f"{len(bad)} line bad on purpose", reports=len(reports), smbios=smbios, sel=sel, bad=len(bad))
    return reports


def elogdecode_step(step, reports):
    try:
        decoder_answers.load_fields(ELOGDECODE)
    except (RuntimeError, subprocess.TimeoutExpired) as e:
        raise JobFailed(str(e))
    examples = os.path.join(ROOT, "examples", "f17m3.jsonl")
    with open(examples) as f:
        source = f.read().splitlines()
    written = [r for r in reports if r.get("sel")]
    hex_file = os.path.join(OUT, "f17m3-sel.txt")
    with open(hex_file, "w") as f:
        f.writelines(f"{r['sel']}\n" for r in written)
    text = subprocess.run([ELOGDECODE, "--variant", "f17m3", hex_file], capture_output=True, text=True, timeout=300)
    decoded = subprocess.run([ELOGDECODE, "--variant", "f17m3", "--format", "json", hex_file], capture_output=True,
                             text=True, timeout=300)
    if text.returncode != 0 or decoded.returncode != 0:
        raise JobFailed(f"elogdecode on {hex_file}: status {text.returncode}: {text.stderr.strip()}")
    step.say(text.stdout.rstrip())
    objects = [json.loads(line) for line in decoded.stdout.splitlines() if line.strip()]
    step.say("\nEach SEL record against the example report that wrote it:")
    back = 0
    for i, (report, obj) in enumerate(zip(written, objects), 1):
        line = source[report["line"] - 1]
        verdict = next((v for v in obj.get("variants", []) if v["variant"] == "f17m3"), None)
        answer = None
        if verdict and verdict.get("written"):
            kind, rep = model.parse_report(line, True)
            answer, _ = decoder_answers.covering_answer(verdict["answers"], kind, rep, "f17m3", None)
        if answer is None:
            raise JobFailed(f"record {i} (line {report['line']}): no answer of elogdecode holds {line}")
        back += 1
        step.say(f"  record {i}: read back to line {report['line']} ({report['kind']}), "
                 f"answer {verdict['answers'].index(answer) + 1} of {len(verdict['answers'])}")
    if len(objects) != len(written):
        raise JobFailed(f"elogdecode decoded {len(objects)} records of {len(written)}")
    step.done(f"{len(objects)} SEL records decoded, {back} read back to the report that wrote them",
              decoded=len(objects), back=back)


# -- the boots

RECEIVED = re.compile(r"^RECEIVED log type (\d+), logger (.*?):((?: [0-9a-f]{2})*)$")
CHECK = re.compile(r"^(PASS|FAIL) (\S+)")
KIND = {0: "SMBIOS", 1: "SEL"}


def received_records(debugcon):
    """(case, log type, bytes) per record the harness's loggers received; the
    case is the report the harness announced before it, or else the name of
    the first check printed after it."""
    records, waiting = [], []
    announced = None
    with open(debugcon, encoding="latin-1") as f:
        for line in f.read().splitlines():
            m = RECEIVED.match(line)
            if m:
                waiting.append([announced, int(m.group(1)), m.group(3).strip()])
                continue
            # The bmc scenario names each report before sending it.
            if line.startswith("report "):
                announced = line[len("report "):]
            m = CHECK.match(line)
            if m and waiting:
                case = m.group(2).split("/")[0]
                for record in waiting:
                    record[0] = record[0] or case
                records += waiting
                waiting = []
    return records + [[c or "(after the last check)", t, b] for c, t, b in waiting]


# The harness's machine-check cases name sockets up to 2 and dies up to 4,
# beyond the decoder's default platform of 2 sockets and 4 dies: its records
# are read for a platform that has them, not called "not the driver's".
HARNESS_PLATFORM = ["--sockets", "4", "--dies", "8"]


def readings(records, log_type, flag):
    """elogdecode's reading (default variant, HARNESS_PLATFORM) of each record of LOG_TYPE, by its hex."""
    hexes = sorted({b for _, t, b in records if t == log_type})
    if not hexes:
        return {}
    path = os.path.join(OUT, f"received-{log_type}.txt")
    with open(path, "w") as f:
        f.writelines(h + "\n" for h in hexes)
    out = subprocess.run([ELOGDECODE, "--variant", "default", *HARNESS_PLATFORM, "--format", "json", *flag, path], capture_output=True,
                         text=True, timeout=300)
    if out.returncode not in (0, 1):
        raise JobFailed(f"elogdecode on {path}: status {out.returncode}: {out.stderr.strip()}")
    result = {}
    for h, line in zip(hexes, out.stdout.splitlines()):
        obj = json.loads(line)
        verdict = next((v for v in obj.get("variants", []) if v["variant"] == "default"), None)
        if verdict is None or not verdict.get("written"):
            result[h] = "not the driver's: " + str((verdict or obj).get("reason", obj.get("error", "?")))
            continue
        titles = [f"{a.get('report', '?')}: {a.get('title', '?')}" for a in verdict["answers"]]
        result[h] = titles[0] if len(titles) == 1 else f"{len(titles)} readings: " + "; ".join(titles[:2]) + \
            ("; ..." if len(titles) > 2 else "")
    return result


def show_records(step, debugcon):
    """Prints what the driver logged; returns the counts per record kind."""
    records = received_records(debugcon)
    names = {**readings(records, 0, ["--smbios"]), **readings(records, 1, [])}
    step.say("What the driver logged, as the harness's loggers received it (decoded by elogdecode, default "
             "variant, for a platform of 4 sockets and 8 dies, as the harness's reports name):")
    case = None
    for record_case, log_type, data in records:
        if record_case != case:
            step.say(f"  {record_case}")
            case = record_case
        kind = KIND.get(log_type, f"log type {log_type}")
        reading = names.get(data, "(no decoder for this log type)") if log_type in KIND else "(a test log type)"
        step.say(f"    {kind:<7} {data:<47}  {reading}")
    counts = {kind: sum(1 for _, t, _ in records if KIND.get(t) == kind) for kind in KIND.values()}
    counts["other"] = sum(1 for _, t, _ in records if t not in KIND)
    return counts


def show_qemu_output(step, log):
    """What QEMU itself printed in a boot (boot_test.sh keeps it under "-- qemu said:"): none is expected."""
    with open(log, encoding="latin-1") as f:
        lines = f.read().splitlines()
    said = False
    for line in lines:
        if line.startswith("-- qemu said:"):
            said = True
            step.say("QEMU printed (not expected; the boot's checks still judge it):")
        elif said and line.startswith(("-- ", "== ")):
            said = False
        elif said:
            step.say("  " + line)


def check_counts(step, log, note=""):
    with open(log, encoding="latin-1") as f:
        text = f.read()
    passed = len(re.findall(r"^PASS ", text, re.M))
    failed = len(re.findall(r"^FAIL ", text, re.M))
    step.say(f"checks: {passed} passed, {failed} failed{note} (every line: {os.path.relpath(log, ROOT)})")
    return passed, failed


def boot_step(step, scenario, ovmf=None):
    work = os.path.join(OUT, "boot")
    log = os.path.join(OUT, f"boot-{scenario}.log")
    command = ["bash", "firmware/boot_test.sh", "--harness", os.path.join(FIRMWARE, "ErrorLogHarness.efi"),
               "--work", work] + (["--ovmf", ovmf] if ovmf else []) + [scenario]
    debugcon = os.path.join(work, scenario, "debugcon.log")
    status = run(step, command, log, watch=debugcon)
    counts = show_records(step, debugcon)
    show_qemu_output(step, log)
    passed, failed = check_counts(step, log)
    if status != 0:
        raise JobFailed(f"the {scenario} boot failed: see {log}")
    return counts, passed, failed, debugcon


def records_text(counts):
    text = f"{counts['SMBIOS']} SMBIOS descriptors and {counts['SEL']} SEL records logged"
    return text + (f" (and {counts['other']} of a test log type)" if counts["other"] else "")


def standard_boot_step(step):
    counts, passed, failed, _ = boot_step(step, "standard")
    step.done(f"{records_text(counts)}; {passed} checks passed, {failed} failed", smbios=counts["SMBIOS"],
              sel=counts["SEL"], other=counts["other"], passed=passed, failed=failed)


def bmc_boot_step(step):
    work = os.path.join(OUT, "boot-bmc")
    log = os.path.join(OUT, "boot-bmc.log")
    status = run(step, ["bash", "firmware/bmc_boot_test.sh", "--harness",
                        os.path.join(FIRMWARE, "ErrorLogHarness.efi"), "--work", work, "--decoder", ELOGDECODE],
                 log, watch=os.path.join(work, "bmc", "bmc", "debugcon.log"))
    counts = show_records(step, os.path.join(work, "bmc", "bmc", "debugcon.log"))
    show_qemu_output(step, log)
    # The sections of the BMC boot's own output: ipmitool, FreeIPMI, elogdecode.
    with open(log, encoding="latin-1") as f:
        text = f.read().splitlines()
    showing = False
    for line in text:
        if line.startswith("== "):
            showing = line.startswith(("== ipmitool", "== ipmi-sel", "== elogdecode"))
        if showing and not line.startswith(("PASS ", "FAIL ")):
            step.say(line)
    passed, failed = check_counts(step, log, " in firmware and on the host")
    summary_file = os.path.join(work, "bmc", "summary.json")
    if status != 0 or not os.path.exists(summary_file):
        raise JobFailed(f"the BMC boot failed: see {log}")
    with open(summary_file) as f:
        sel = json.load(f)
    step.done(f"{sel['sent']} SEL records sent to the BMC; read back {sel['ipmitool']} by ipmitool, "
              f"{sel['freeipmi']} by FreeIPMI ({'the same' if sel['same_bytes'] else 'other'} bytes); "
              f"{sel['decoded_to_report']} decoded to their reports; {passed} checks passed, {failed} failed",
              smbios=counts["SMBIOS"], sel=counts["SEL"], sent=sel["sent"], ipmitool=sel["ipmitool"],
              freeipmi=sel["freeipmi"], decoded=sel["decoded_to_report"], passed=passed, failed=failed)


def flash_boot_step(step):
    image = os.path.join(FIRMWARE, "OVMF-ErrorLogDxe.fd")
    with open(os.path.join(FIRMWARE, "ErrorLogDxe.ffs"), "rb") as f:
        guid = str(uuid.UUID(bytes_le=f.read(16))).upper()
    work = os.path.join(OUT, "flash")
    os.makedirs(work, exist_ok=True)
    shutil.copy(image, work)
    extract = subprocess.run(["UEFIExtract", "OVMF-ErrorLogDxe.fd", "report"], cwd=work, capture_output=True,
                             text=True, timeout=120)
    report = os.path.join(work, "OVMF-ErrorLogDxe.fd.report.txt")
    if extract.returncode != 0 or not os.path.exists(report):
        raise JobFailed(f"UEFIExtract failed: {extract.stdout.strip()} {extract.stderr.strip()}")
    with open(report) as f:
        lines = f.read().splitlines()
    at = next((i for i, line in enumerate(lines) if guid in line), None)
    if at is None:
        raise JobFailed(f"UEFIExtract finds no file {guid} in {image}")
    step.say(f"UEFIExtract OVMF-ErrorLogDxe.fd report, the driver's file ({guid}) and its sections:")
    for line in lines[at:at + 4]:
        step.say("  " + line.strip())
    counts, passed, failed, debugcon = boot_step(step, "flash", ovmf=image)
    with open(debugcon, encoding="latin-1") as f:
        console = f.read().splitlines()
    dispatched = [line for line in console if line.startswith("ErrorLogDxe dispatched from flash")]
    origin = [line for line in console if line.startswith("PASS flash-origin") or line.startswith("FAIL flash-origin")]
    step.say(f"harness: {dispatched[0] if dispatched else 'the driver was not dispatched from flash'}")
    if not dispatched or any(line.startswith("FAIL") for line in origin):
        raise JobFailed("the DXE core did not dispatch the driver from flash")
    step.done(f"the DXE core dispatched the driver from flash; {records_text(counts)}; {passed} checks passed, "
              f"{failed} failed", dispatched=len(dispatched), smbios=counts["SMBIOS"], sel=counts["SEL"],
              other=counts["other"], passed=passed, failed=failed)


# -- Linux on the platform, the operator's view

def edk2_cache():
    """The EDK2 stage's cache, as edk2/build-platform names it."""
    return os.environ.get("ERRORLOG_EDK2_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "errorlog-edk2")


def load_script(name, path):
    """A Python script of the project whose file name is no module name."""
    loader = importlib.machinery.SourceFileLoader(name, path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(name, loader))
    loader.exec_module(module)
    return module


def answer_text(answer):
    """One answer of elogdecode in a line: what wrote the record and the fields it pins."""
    def value(constraint):
        if "names" in constraint:
            return "/".join(constraint["names"])
        return ",".join(f"{a}" if a == b else f"{a}-{b}" for a, b in constraint.get("ranges", []))
    fields = [f"{name} {value(c)}" for name, c in answer["fields"].items()]
    for p in answer["packed"]:  # two fields in one byte: the high one shifted
        high, low = p["fields"]
        fields += [f"{high} {p['value'] >> p['shift']}", f"{low} {p['value'] & ((1 << p['shift']) - 1)}"]
    fields = ", ".join(fields)
    return f"{answer['title']}, through {answer['report']}" + (f": {fields}" if fields else "")


def listing_rows(lines):
    """elogdecode --list's heading and its rows by record ID."""
    rows = {}
    for line in lines[1:]:
        m = re.match(r"^0x([0-9a-f]{4}) ", line)
        if m:
            rows[int(m.group(1), 16)] = line
    return (lines[0] if lines else ""), rows


def show_operator_view(step, console):
    """The booted OS's in-band sel elist lines (edk2/linux/init's sections of
    CONSOLE), each with its line of elogdecode's in-band listing (the same
    record ID) and elogdecode's answers for its record, default variant.
    Returns the elist lines, the decoded records and the listing lines shown."""
    checker = load_script("check_linux_boot", os.path.join(ROOT, "edk2", "linux", "check-boot"))
    boot = checker.Boot(console)
    elist = checker.elist_rows(boot.sections.get("ipmitool -I open sel elist", []))
    decoded = [json.loads(line) for line in boot.sections.get("elogdecode --raw --format json", [])
               if line.startswith("{")]
    heading, listed = listing_rows(boot.sections.get("elogdecode --inband --list", []))
    step.say("== the operator's view, on the booted platform (serial console): "
             "ipmitool -I open sel elist; under each line, elogdecode --inband --list's line for the record, "
             "and the answers of elogdecode --raw on the SEL that sel writeraw saved")
    step.say(f"  listing columns: {heading}")
    shown = 0
    for i, row in enumerate(elist):
        step.say(f"  in-band {row}")
        record_id = int(row.split("|")[0], 16)
        if record_id in listed:
            step.say(f"      listed: {listed[record_id]}")
            shown += 1
        else:
            step.say(f"      not in elogdecode --inband --list: record ID {record_id:#06x}")
        verdict = next((v for v in decoded[i]["variants"] if v["variant"] == "default"), None) \
            if i < len(decoded) else None
        if verdict and verdict.get("written"):
            for answer in verdict["answers"]:
                step.say(f"      elogdecode: {answer_text(answer)}")
        else:
            step.say(f"      not decoded as the driver's: {(verdict or {}).get('reason', 'no answer')}")
    return elist, decoded, shown


def linux_boot_step(step):
    work = os.path.join(OUT, "linux")
    images = os.path.join(work, "images")
    os.makedirs(work, exist_ok=True)
    log = os.path.join(OUT, "linux-platform.log")
    if run(step, ["edk2/build-platform", "--firmware-build", FIRMWARE, "--out", images, "--jobs", JOBS], log,
           echo=r"^edk2 build: ") != 0:
        raise JobFailed(f"the platform build failed: see {log}")
    log = os.path.join(OUT, "linux-fetch.log")
    if run(step, ["edk2/linux/fetch-packages", edk2_cache()], log, echo=r"^linux fetch: ") != 0:
        raise JobFailed(f"fetching Debian's kernel or busybox-static failed: see {log}")
    with open(log) as f:
        linux = f.read().splitlines()[-1]
    initramfs = os.path.join(work, "initramfs.gz")
    log = os.path.join(OUT, "linux-initramfs.log")
    if run(step, ["edk2/linux/build-initramfs", "--linux", linux, "--elogdecode", ELOGDECODE, "--out", initramfs], log,
           echo=r"^initramfs: ") != 0:
        raise JobFailed(f"the initramfs build failed: see {log}")
    kernel = sorted(f for f in os.listdir(os.path.join(linux, "root", "boot")) if f.startswith("vmlinuz-"))[0]
    boot_dir = os.path.join(work, "boot")
    log = os.path.join(OUT, "linux-boot.log")
    status = run(step, ["edk2/linux/boot", "--ovmf", os.path.join(images, "source", "OVMF.fd"),
                        "--kernel", os.path.join(linux, "root", "boot", kernel), "--initrd", initramfs,
                        "--work", boot_dir, "--append", "elogdecode.variant=default"], log, echo=r"^linux-boot: ")
    if status != 0:
        raise JobFailed(f"the Linux boot failed: see {log}")
    with open(os.path.join(boot_dir, "serial.log"), encoding="utf-8", errors="replace") as f:
        elist, decoded, listed = show_operator_view(step, f.read())
    serial = os.path.join(boot_dir, "serial.log")
    log = os.path.join(OUT, "linux-checks.log")
    status = run(step, ["python3", "edk2/linux/check-boot", "--serial", serial,
                        "--lan-raw", os.path.join(boot_dir, "lan-sel.raw"),
                        "--lan-elist", os.path.join(boot_dir, "lan-elist.txt"),
                        "--reports", os.path.join(images, "reports.jsonl"), "--elogsim", ELOGSIM,
                        "--elogdecode", ELOGDECODE, "--label", "main"],
                 log)
    passed, failed = check_counts(step, log, " (in-band against elogsim, LAN and the decoder)")
    if status != 0 or failed or not passed or not elist:
        raise JobFailed(f"the in-band reading did not check out (status {status}): see {log}")
    if listed != len(elist):
        raise JobFailed(f"elogdecode --inband --list listed {listed} of the {len(elist)} records sel elist read")
    answered = sum(1 for line in step.lines if line.startswith("      elogdecode: "))
    step.done(f"Linux reached user space; {len(elist)} SEL records read in-band, {listed} listed by elogdecode "
              f"--inband, {len(decoded)} decoded in the OS ({answered} answers); {passed} checks passed, "
              f"{failed} failed", inband=len(elist), listed=listed, answers=answered, linux_passed=passed,
              linux_failed=failed)


# -- the summary and its self-check

def summary_table(steps):
    print("\n=== Summary")
    width = max(len(s.title) for s in steps)
    print(f"{'step':<{width}}  {'time':>7}  what it showed")
    for s in steps:
        print(f"{s.title:<{width}}  {s.seconds:6.1f}s  {s.shown}")
    print(f"{'total':<{width}}  {sum(s.seconds for s in steps):6.1f}s")


def printed(step, pattern):
    return sum(1 for line in step.lines if re.search(pattern, line))


def checks_line(step):
    for line in step.lines:
        m = re.match(r"^checks: (\d+) passed, (\d+) failed", line)
        if m:
            return int(m.group(1)), int(m.group(2))
    return None, None


RECORD_LINES = {"smbios": r"^    SMBIOS +[0-9a-f]{2}", "sel": r"^    SEL +[0-9a-f]{2}",
                "other": r"^    log type \d+ +[0-9a-f]{2}"}


def section(step, header):
    """The lines a step printed under HEADER, up to the next "== " line."""
    lines, inside = [], False
    for line in step.lines:
        if line.startswith("== "):
            inside = line.startswith(header)
        elif inside:
            lines.append(line)
    return lines


def self_check(steps):
    """Every count of the summary against the lines its step printed."""
    by_title = {s.title: s for s in steps}
    problems, compared = [], 0

    def agree(step, name, seen):
        nonlocal compared
        compared += 1
        if step.counts.get(name) != seen:
            problems.append(f"{step.title}: the summary says {name} {step.counts.get(name)}, its section shows {seen}")

    for s in steps:
        c = s.counts
        if "targets" in c:
            agree(s, "targets", printed(s, r"^  +[0-9.]+ s  Built target "))
        if "reports" in c:
            agree(s, "reports", printed(s, r"^line \d+: \w+$"))
            agree(s, "smbios", printed(s, r"^  SMBIOS \(logger A, log type 0\): [0-9a-f]{2}"))
            agree(s, "sel", printed(s, r"^  SEL    \(logger B, log type 1\): [0-9a-f]{2}"))
            agree(s, "bad", printed(s, r"^line \d+ is bad on purpose"))
        if "back" in c:
            agree(s, "back", printed(s, r"^  record \d+: read back to line \d+"))
        if "passed" in c:
            passed, failed = checks_line(s)
            agree(s, "passed", passed)
            agree(s, "failed", failed)
            for name in ("smbios", "sel"):
                agree(s, name, printed(s, RECORD_LINES[name]))
        if "other" in c:
            agree(s, "other", printed(s, RECORD_LINES["other"]))
        if "ipmitool" in c:
            agree(s, "ipmitool", sum(1 for line in section(s, "== ipmitool sel elist") if "|" in line))
            agree(s, "freeipmi", sum(1 for line in section(s, "== ipmi-sel") if re.match(r"^\d+ *\|", line)))
            agree(s, "sent", c["sel"])
        if "inband" in c:
            agree(s, "inband", printed(s, r"^  in-band +[0-9a-f]+ \|"))
            agree(s, "listed", printed(s, r"^      listed: 0x[0-9a-f]{4} "))
            agree(s, "answers", printed(s, r"^      elogdecode: "))
            passed, failed = checks_line(s)
            agree(s, "linux_passed", passed)
            agree(s, "linux_failed", failed)
        if "dispatched" in c:
            agree(s, "dispatched", printed(s, r"^harness: ErrorLogDxe dispatched from flash"))
    if not by_title:
        problems.append("no step ran")
    for p in problems:
        print(f"self-check: FAIL {p}")
    print(f"self-check: {compared - len(problems)} of the summary's {compared} counts agree with the sections above")
    return not problems


def main():
    stop_on_signals()
    os.makedirs(OUT, exist_ok=True)
    plan = [
        ("host tools", "Builds elogsim and elogdecode (CMake preset host: the driver on the simulated platform), "
                       "a line per target built."),
        ("elogsim, default variant", "Runs elogsim --variant default examples/default.jsonl: what the driver logs "
                                     "for each example report, as bytes and decoded."),
        ("elogsim, f17m3 variant", "Runs elogsim --variant f17m3 examples/f17m3.jsonl."),
        ("elogdecode, f17m3 SEL", "Runs elogdecode --variant f17m3 on the SEL records of the step before: the "
                                  "reports each record can come from; then checks each against its example."),
        ("firmware image", "Builds ErrorLogDxe.efi, the boot-test harness and the flash images (CMake preset "
                           "firmware), a line per target built."),
        ("boot in OVMF", "Boots the harness in OVMF under QEMU (scenario standard): it loads the driver, plays its "
                         "peers and checks every record."),
        ("boot with a BMC", "Boots with ipmi_sim behind the IPMI event logger, then reads the SEL back with "
                            "ipmitool and FreeIPMI's ipmi-sel and decodes it with elogdecode."),
        ("boot from flash", "Puts ErrorLogDxe.ffs into a copy of OVMF's flash image (built in the firmware step), "
                            "shows UEFIExtract's lines for it, and boots it: the DXE core dispatches the driver."),
        ("Linux on the platform", "Builds the EDK2 platform (edk2/build-platform, cached), boots Debian's kernel on it "
                                  "with ipmi_sim behind the KCS interface, and shows what an operator reads in-band: "
                                  "ipmitool -I open sel elist, elogdecode --inband --list's line and elogdecode's "
                                  "answers for each record."),
    ]
    steps = []

    def step(index):
        s = Step(index + 1, len(plan), *plan[index])
        steps.append(s)
        return s

    try:
        s = step(0)
        targets = build(s, "host", ["elogsim", "elogdecode"])
        s.done(f"elogsim and elogdecode built ({targets} targets)", targets=targets)
        elogsim_step(step(1), "default")
        f17m3 = elogsim_step(step(2), "f17m3")
        elogdecode_step(step(3), f17m3)
        s = step(4)
        targets = build(s, "firmware")
        size = os.path.getsize(os.path.join(FIRMWARE, "ErrorLogDxe.efi"))
        s.done(f"ErrorLogDxe.efi ({size} bytes), the harness and the flash images built ({targets} targets)",
               targets=targets)
        standard_boot_step(step(5))
        bmc_boot_step(step(6))
        flash_boot_step(step(7))
        linux_boot_step(step(8))
    except JobFailed as e:
        print(f"\nmain: FAILED in step '{steps[-1].title}': {e}", flush=True)
        return 1
    except JobInterrupted as stop:
        return interrupted(stop, steps)
    summary_table(steps)
    return 0 if self_check(steps) else 1


if __name__ == "__main__":
    sys.exit(main())
