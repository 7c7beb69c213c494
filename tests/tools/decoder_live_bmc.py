#!/usr/bin/env python3
"""elogdecode reading a BMC's SEL live, against ipmi_sim on loopback.

The simulator's SEL is filled with the records elogsim writes for the
example reports of both variants and a few records of others (Add SEL Entry
through ipmitool); then:

- elogdecode --host ... gives, byte for byte, the output of elogdecode --raw
  on the file ipmitool's sel writeraw saves of the same SEL (text, JSON and
  the listing, IPMI 2.0 and 1.5), and ipmi-sel --hex-dump's lines, read as
  they are, give the same listing and answers;
- an empty SEL read without failure;
- a table of failures, each with its exit status and message: a wrong
  password, no BMC on the port, no password given, the SEL cleared during
  the read, the BMC gone during the read (both made deterministic by
  holding elogdecode in a write to a full pipe while the SEL is changed),
  and in-band access on a machine without /dev/ipmi0.

Each program run has a time limit; every file is in a temporary folder that
is removed, and every process started is ended by its own id.

  decoder_live_bmc.py ELOGSIM ELOGDECODE EXAMPLES

Prints PASS/FAIL per check and "live: N passed, N failed" last.
"""

import fcntl
import json
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import time

sys.dont_write_bytecode = True

from helpers.pass_fail import Checks  # noqa: E402

check = Checks("live/")
USER, PASSWORD = "ipmiusr", "test"
# ipmi_sim's RMCP+ answers FreeIPMI's session only with its open-session
# privilege workaround, as ipmi-sel needs it too (-W opensesspriv).
LANPLUS = ["--workaround-flags", "opensesspriv"]
# A foreign record (a sensor type the driver never writes) and an OEM record
# without timestamp: listed, not the driver's.
FOREIGN = ["0000020000000021000407006fa21282", "0000e00102030405060708090a0b0c0d"]
# The BMC simulator's configuration, the boot tests' own (firmware/bmc_sim/),
# whose user and password USER and PASSWORD are.
BMC_SIM_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "firmware", "bmc_sim")


def run(cmd, stdin=None, env=None, timeout=60):
    return subprocess.run(cmd, input=stdin, capture_output=True, timeout=timeout, check=False, env=env)


def free_udp_port(avoid=()):
    for _ in range(200):
        port = random.randrange(20000, 60000)
        if port in avoid:
            continue
        try:
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
                s.bind(("127.0.0.1", port))
            with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
                s.bind(("127.0.0.1", port))
        except OSError:
            continue
        return port
    sys.exit("live: no free loopback port")


class Simulator:
    """An ipmi_sim of this test with a LAN channel on a free loopback port."""

    def __init__(self, work, name):
        self.dir = os.path.join(work, name)
        os.makedirs(os.path.join(self.dir, "state"))
        self.proc = None
        for _ in range(3):
            self.port = free_udp_port()
            with open(os.path.join(BMC_SIM_CONFIG, "lan.conf"), encoding="utf-8") as f:
                lan_conf = f.read().replace("@LAN_PORT@", str(self.port))
            with open(os.path.join(self.dir, "lan.conf"), "w", encoding="utf-8") as f:
                f.write(lan_conf)
            shutil.copy(os.path.join(BMC_SIM_CONFIG, "sim.emu"), os.path.join(self.dir, "sim.emu"))
            self.log = open(os.path.join(self.dir, "ipmi_sim.log"), "w")
            self.proc = subprocess.Popen(
                ["ipmi_sim", "-c", os.path.join(self.dir, "lan.conf"), "-f", os.path.join(self.dir, "sim.emu"),
                 "-s", os.path.join(self.dir, "state"), "-n"],
                stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
            for _ in range(50):
                if self.proc.poll() is not None:
                    break
                if self.ipmitool("raw", "0x06", "0x01").returncode == 0:  # Get Device ID
                    return
                time.sleep(0.2)
            self.end()
        sys.exit("live: no ipmi_sim of this test answered on a free loopback port in 3 attempts")

    def ipmitool(self, *args, timeout=30):
        return run(["ipmitool", "-I", "lan", "-H", "127.0.0.1", "-p", str(self.port), "-U", USER, "-P", PASSWORD,
                    "-R", "1", "-N", "1"] + list(args), timeout=timeout)

    def add(self, records):
        """Add SEL Entry for each record, in one ipmitool session."""
        script = os.path.join(self.dir, "add.txt")
        with open(script, "w") as f:
            for record in records:
                f.write("raw 0x0a 0x44 " + " ".join("0x" + record[i:i + 2] for i in range(0, 32, 2)) + "\n")
        return self.ipmitool("exec", script, timeout=120)

    def end(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
        if self.proc is not None:
            self.proc.wait(timeout=30)
        self.proc = None
        self.log.close()


def driver_records(elogsim, examples):
    records = []
    for variant in ("default", "f17m3"):
        out = run([elogsim, "--variant", variant, "--format", "json", os.path.join(examples, variant + ".jsonl")])
        for line in out.stdout.decode().splitlines():
            o = json.loads(line)
            if o.get("sel"):
                records.append(o["sel"])
    return records


def without_place(out):
    """JSON lines with the record's place (line or offset) dropped."""
    objects = []
    for line in out.decode().splitlines():
        o = json.loads(line)
        o.pop("line", None)
        o.pop("offset", None)
        objects.append(o)
    return objects


def held_in_write(decoder_cmd, env, change):
    """Runs elogdecode into a one-page pipe that is not read until what it
    holds has not changed for a second (elogdecode is then blocked writing a
    record that does not fit, its next Get SEL Entry not yet sent), calls
    change(), then reads the rest. Returns (held, exit status, stdout,
    stderr); held is false when elogdecode ended or was never held."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    proc = subprocess.Popen(decoder_cmd, stdout=write_end, stderr=subprocess.PIPE, env=env)
    os.close(write_end)
    try:
        held = False
        last, since = 0, time.monotonic()
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and proc.poll() is None:
            pending = bytearray(4)
            fcntl.ioctl(read_end, termios.FIONREAD, pending)
            now = int.from_bytes(pending, "little")
            if now != last:
                last, since = now, time.monotonic()
            elif now > 0 and time.monotonic() - since >= 1.0:
                held = True
                break
            time.sleep(0.05)
        held = held and proc.poll() is None
        change()
        out = b""
        with os.fdopen(read_end, "rb") as r:
            read_end = None
            out = r.read()
        err = proc.stderr.read()
        status = proc.wait(timeout=60)
        return held, status, out, err
    finally:
        if read_end is not None:
            os.close(read_end)
        if proc.poll() is None:
            proc.kill()
            proc.wait(timeout=30)
        proc.stderr.close()


def main():
    elogsim, decoder, examples = sys.argv[1:4]
    records = driver_records(elogsim, examples) + FOREIGN
    with tempfile.TemporaryDirectory() as work:
        password_file = os.path.join(work, "password")
        with open(password_file, "w") as f:
            f.write(PASSWORD + "\n")
        os.chmod(password_file, 0o600)
        sim = Simulator(work, "bmc")
        try:
            added = sim.add(records)
            check("the SEL filled by Add SEL Entry", added.returncode == 0, added.stderr.decode()[-500:])
            lan = [decoder, "--host", "127.0.0.1", "--port", str(sim.port), "--user", USER,
                   "--password-file", password_file, "--session-timeout", "5000"]
            raw = os.path.join(work, "sel.raw")
            saved = sim.ipmitool("sel", "writeraw", raw)
            check("ipmitool sel writeraw saved the SEL", saved.returncode == 0 and os.path.getsize(raw) == 16 * len(records),
                  saved.stderr.decode()[-500:])

            # The same output, byte for byte, as the saved SEL.
            for name, args in (("text", []), ("json", ["--format", "json"]), ("listing", ["--list"]),
                               ("json listing", ["--list", "--format", "json"]),
                               ("one variant, verbose", ["--variant", "f17m3", "--verbose"])):
                offline = run([decoder, "--raw"] + args + [raw])
                for session, extra in (("IPMI 2.0", LANPLUS), ("IPMI 1.5", ["--driver-type", "LAN"])):
                    live = run(lan + extra + args)
                    check(f"{name} over {session}: the output of the writeraw file", live.returncode == 0 and
                          live.stdout == offline.stdout and offline.returncode == 0 and len(live.stdout) > 0,
                          f"status {live.returncode}, {live.stderr.decode()[-500:]}")
            listing = run(lan + LANPLUS + ["--list"]).stdout.decode().splitlines()
            check("the listing has a line per record and a head", len(listing) == len(records) + 1 and
                  sum("not the driver's" in line for line in listing) == len(FOREIGN), "\n".join(listing[:5]))

            # ipmi-sel --hex-dump's lines, read without a conversion step.
            cache = os.path.join(work, "freeipmi")
            os.mkdir(cache, 0o700)
            dump = run(["ipmi-sel", "-h", f"127.0.0.1:{sim.port}", "-u", USER, "-p", PASSWORD, "-W", "opensesspriv",
                        "--hex-dump", "--sdr-cache-directory", cache, "--quiet-cache"])
            check("ipmi-sel --hex-dump read the SEL", dump.returncode == 0 and
                  len(dump.stdout.decode().splitlines()) == len(records), dump.stderr.decode()[-500:])
            for name, args in (("listing", ["--list"]), ("answers", ["--format", "json"])):
                from_dump = run([decoder] + args, stdin=dump.stdout)
                offline = run([decoder, "--raw"] + args + [raw])
                same = (from_dump.stdout == offline.stdout if name == "listing"
                        else without_place(from_dump.stdout) == without_place(offline.stdout))
                check(f"ipmi-sel --hex-dump: the {name} of the writeraw file", from_dump.returncode == 0 and same,
                      from_dump.stderr.decode()[-500:])

            # The password from the environment; a file others can read is warned of.
            env = dict(os.environ, ELOGDECODE_PASSWORD=PASSWORD)
            by_env = run([decoder, "--host", "127.0.0.1", "--port", str(sim.port), "--user", USER, "--list"] + LANPLUS,
                         env=env)
            check("the password from ELOGDECODE_PASSWORD", by_env.returncode == 0 and
                  by_env.stdout.decode().splitlines() == listing, by_env.stderr.decode()[-500:])
            shared = os.path.join(work, "shared-password")
            with open(shared, "w") as f:
                f.write(PASSWORD)
            os.chmod(shared, 0o644)
            warned = run(lan[:-4] + ["--password-file", shared, "--list"] + LANPLUS)
            check("a password file others can read is warned of, and read", warned.returncode == 0 and
                  warned.stderr.decode() == f"elogdecode: warning: the password file {shared} can be read by others "
                  "(mode 0644); chmod 600 it\n" and warned.stdout.decode().splitlines() == listing,
                  warned.stderr.decode()[-500:])

            # Failures before any record: exit status 2, the message, nothing on standard output.
            wrong = os.path.join(work, "wrong-password")
            with open(wrong, "w") as f:
                f.write("wrong\n")
            os.chmod(wrong, 0o600)
            nobody = free_udp_port(avoid=(sim.port,))
            no_env = {k: v for k, v in os.environ.items() if k != "ELOGDECODE_PASSWORD"}
            failures = [
                ("a wrong password", lan[:-4] + ["--password-file", wrong, "--session-timeout", "5000"] + LANPLUS, None,
                 f"elogdecode: BMC 127.0.0.1:{sim.port}: the BMC refused the session: password invalid "
                 "(check --user and the password)\n"),
                ("a wrong password over IPMI 1.5", lan[:-4] + ["--password-file", wrong, "--session-timeout", "3000", "--driver-type", "LAN"], None,
                 f"elogdecode: BMC 127.0.0.1:{sim.port}: the BMC refused the session: password verification timeout "
                 "(check --user and the password)\n"),
                ("no BMC on the port", [decoder, "--host", "127.0.0.1", "--port", str(nobody), "--user", USER,
                                        "--password-file", password_file, "--session-timeout", "1500"], None,
                 f"elogdecode: BMC 127.0.0.1:{nobody}: no answer from the BMC: connection timeout\n"),
                ("no password", [decoder, "--host", "127.0.0.1", "--port", str(sim.port), "--user", USER], no_env,
                 "elogdecode: no password: give --password-file FILE or set ELOGDECODE_PASSWORD "
                 "(a password is never taken on the command line)\n"),
                ("a password file that is not there", lan[:-4] + ["--password-file", os.path.join(work, "none")], None,
                 f"elogdecode: cannot read the password file {os.path.join(work, 'none')}: No such file or directory\n"),
            ]
            if not os.path.exists("/dev/ipmi0"):
                failures.append(("in-band without /dev/ipmi0", [decoder, "--inband"], None,
                                 "elogdecode: no in-band IPMI interface on this machine (no /dev/ipmi0, and no other "
                                 "interface the IPMI library finds): load the kernel's ipmi_si and ipmi_devintf "
                                 "modules, or read the BMC over LAN with --host\n"))
            else:
                print("NOT RUN live/in-band without /dev/ipmi0: this machine has one (not counted)")
            for name, cmd, env_of, message in failures:
                failed = run(cmd, env=env_of)
                check(f"{name}: exit status 2 and its message", failed.returncode == 2 and failed.stdout == b"" and
                      failed.stderr.decode() == message,
                      f"status {failed.returncode}, stderr {failed.stderr.decode()!r}")

            # The SEL cleared while elogdecode is held in a write: the records
            # before are decoded and written, then the changed SEL is named.
            full = run(lan + LANPLUS)
            blocks = full.stdout.decode().split("\n\n")
            held, status, out, err = held_in_write(lan + LANPLUS, None, lambda: sim.ipmitool("sel", "clear"))
            text = out.decode()
            read = text.count(": SEL ")
            check("the SEL cleared during the read: exit status 2, the records before decoded", held and status == 2 and
                  0 < read < len(records) and full.stdout.decode().startswith(text) and
                  err.decode() == f"elogdecode: the SEL changed while it was read after {read} records: the BMC "
                  "cancelled the reservation (the SEL was cleared, or an entry deleted); read it again\n",
                  f"held {held}, status {status}, {read} of {len(blocks)} records, stderr {err.decode()!r}")
            # The cleared SEL: no record, and no failure.
            empty = run(lan + LANPLUS + ["--list"])
            check("an empty SEL: the listing's head alone, exit status 0", empty.returncode == 0 and
                  empty.stdout.decode().splitlines() == listing[:1] and empty.stderr == b"",
                  f"status {empty.returncode}, {empty.stdout.decode()[:200]!r}, {empty.stderr.decode()!r}")
        finally:
            sim.end()

        # The BMC gone while elogdecode is held in a write.
        sim = Simulator(work, "bmc-gone")
        try:
            sim.add(records)
            lan = [decoder, "--host", "127.0.0.1", "--port", str(sim.port), "--user", USER,
                   "--password-file", password_file, "--session-timeout", "2000"] + LANPLUS
            full = run(lan)
            held, status, out, err = held_in_write(lan, None, sim.end)
            text = out.decode()
            read = text.count(": SEL ")
            next_id = f"0x{read + 1:04X}"
            check("the BMC gone during the read: exit status 2, the records before decoded", held and status == 2 and
                  0 < read < len(records) and full.stdout.decode().startswith(text) and
                  err.decode() == f"elogdecode: Get SEL Entry of record ID {next_id} failed after {read} records: "
                  "no answer from the BMC: session timeout\n",
                  f"held {held}, status {status}, {read} records, stderr {err.decode()!r}")
        finally:
            sim.end()
    return check.summary("live")


if __name__ == "__main__":
    sys.exit(main())
