"""The EDK2 stage's scripts on their own, each against a cache of the test's
own: fetch-source with stand-ins for dpkg-query, apt-get, dpkg-source and
make on PATH (which record each call), build-platform up to its fetch, and
the Python scripts on inputs they cannot read. Every failure must end with
one line naming its step and path (no traceback); one run at a time holds a
cache, and says whom it waits for; what an interrupted unpack, BaseTools
build or EDK2 build left is not kept by the next run; gen-test-reports takes
elogsim's verdict on each line.

  ELOGSIM=build/host/tools/elogsim python3 -m unittest test_edk2_scripts"""

import fcntl
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
from helpers import test_guard  # noqa: E402

test_guard.use_temporary_root("edk2-script-tests-")

EDK2 = os.path.join(ROOT, "edk2")
ELOGSIM = os.environ.get("ELOGSIM", os.path.join(ROOT, "build", "host", "tools", "elogsim"))
VERSION = "2024.02-3"

# The stand-ins: each appends its call to $STANDIN_LOG, one line, and does
# what fetch-source needs of it. A HANG_<NAME> file in $STANDIN_DIR makes it
# leave a partial result, say so in <NAME>.hanging and wait to be ended.
STANDINS = {
    "dpkg-query": """#!/bin/sh
echo "dpkg-query $*" >>"$STANDIN_LOG"
[ -n "$STANDIN_VERSION" ] || exit 1
echo "$STANDIN_VERSION"
""",
    "apt-get": """#!/bin/sh
echo "apt-get start $*" >>"$STANDIN_LOG"
sleep "${STANDIN_APT_SECONDS:-0}"
for arg; do
  case "$arg" in edk2=*) echo "Format: 3.0 (quilt)" >"edk2_${arg#edk2=}.dsc" ;; esac
done
echo "apt-get end" >>"$STANDIN_LOG"
""",
    "dpkg-source": """#!/bin/sh
echo "dpkg-source $*" >>"$STANDIN_LOG"
target=$3
partial=$target.tmp-extract.$$
mkdir -p "$partial/OvmfPkg" "$partial/BaseTools"
head -c 65536 /dev/zero >"$partial/big-part"
if [ -f "$STANDIN_DIR/HANG_UNPACK" ]; then
  touch "$STANDIN_DIR/UNPACK.hanging"
  exec sleep 120
fi
touch "$partial/edksetup.sh" "$partial/OvmfPkg/OvmfPkgX64.dsc"
rm -f "$partial/big-part"
mv "$partial" "$target"
""",
    "make": """#!/bin/sh
echo "make $*" >>"$STANDIN_LOG"
case " $* " in *" clean "*) exit 0 ;; esac
touch "$2/half-built.o"
if [ -f "$STANDIN_DIR/HANG_MAKE" ]; then
  touch "$STANDIN_DIR/MAKE.hanging"
  exec sleep 120
fi
""",
}

NO_TRACEBACK = "Traceback"


class ScriptTest(test_guard.GuardedTestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="edk2-scripts-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.bin)
        for name, text in STANDINS.items():
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        self.log = os.path.join(self.dir, "calls.log")
        open(self.log, "w").close()
        self.cache = os.path.join(self.dir, "cache")
        self.env = dict(os.environ, PATH=f"{self.bin}:{os.environ['PATH']}", STANDIN_LOG=self.log,
                        STANDIN_DIR=self.dir, STANDIN_VERSION=VERSION, ERRORLOG_EDK2_CACHE=self.cache)
        # The system's sources as fetch-source reads them; the stand-in apt-get ignores them.
        self.assertTrue(os.path.exists("/etc/apt/sources.list.d/debian.sources"),
                        "fetch-source reads /etc/apt/sources.list.d/debian.sources")

    def path(self, *names):
        return os.path.join(self.dir, *names)

    @staticmethod
    def read(path):
        with open(path) as f:
            return f.read()

    def calls(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def start(self, command, **env):
        """A script in a session of its own (its group ended with it), output to files."""
        out = open(self.path(f"out-{time.monotonic_ns()}"), "w+")
        err = open(self.path(f"err-{time.monotonic_ns()}"), "w+")
        process = subprocess.Popen(command, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                   env=dict(self.env, **env), start_new_session=True)
        self.addCleanup(self.end_group, process)
        process.out, process.err = out, err
        return process

    @staticmethod
    def end_group(process):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        process.wait()
        process.out.close()
        process.err.close()

    @staticmethod
    def finish(process, timeout=60):
        status = process.wait(timeout=timeout)
        process.out.seek(0)
        process.err.seek(0)
        return status, process.out.read(), process.err.read()

    def fetch(self, cache=None, **env):
        return self.start([os.path.join(EDK2, "fetch-source"), cache or self.cache, "2"], **env)

    def wait_for(self, path, process, seconds=30):
        deadline = time.monotonic() + seconds
        while not os.path.exists(path):
            self.assertIsNone(process.poll(), f"ended before {os.path.basename(path)}")
            self.assertLess(time.monotonic(), deadline, f"no {path} after {seconds} s")
            time.sleep(0.05)


class Failures(ScriptTest):
    def test_each_failure_ends_with_a_line_naming_the_step_and_the_path(self):
        """A cache the script cannot make or lock, a missing ovmf: status 1,
        the last line names the step and the path, nothing is downloaded."""
        firmware = self.path("firmware")
        os.mkdir(firmware)
        for name in ["ErrorLogDxe.efi", "ErrorLogDxe.depex"]:
            open(os.path.join(firmware, name), "wb").close()
        open(self.path("a-file"), "w").close()
        under_a_file = self.path("a-file", "cache")
        lock_is_a_folder = self.path("locked-cache")
        os.makedirs(os.path.join(lock_is_a_folder, "lock"))
        build = [os.path.join(EDK2, "build-platform"), "--firmware-build", firmware, "--out", self.path("out")]
        fetch = os.path.join(EDK2, "fetch-source")
        cases = [
            ("fetch: cache under a file", [fetch, under_a_file, "2"], {},
             f"edk2 source: cannot create the cache folder {under_a_file}/src-{VERSION}: Not a directory"),
            ("fetch: lock is a folder", [fetch, lock_is_a_folder, "2"], {},
             f"edk2 source: cannot open the cache's lock {lock_is_a_folder}/lock: Is a directory"),
            ("build: cache under a file", build, {"ERRORLOG_EDK2_CACHE": under_a_file},
             f"edk2 build: cannot create the cache {under_a_file}: Not a directory"),
            ("build: lock is a folder", build, {"ERRORLOG_EDK2_CACHE": lock_is_a_folder},
             f"edk2 build: cannot open the cache's lock {lock_is_a_folder}/lock: Is a directory"),
            ("build: ovmf missing", build, {"STANDIN_VERSION": ""},
             "edk2 build: fetching or preparing Debian's EDK2 source failed: Debian package ovmf is not installed"),
        ]
        for name, command, env, message in cases:
            with self.subTest(name):
                status, out, err = self.finish(self.start(command, **env))
                self.assertEqual(status, 1, err)
                self.assertEqual(err.splitlines()[-1:], [message], err)
                self.assertNotIn(NO_TRACEBACK, err)
                self.assertEqual([c for c in self.calls() if not c.startswith("dpkg-query")], [])


class Lock(ScriptTest):
    def held_while(self, start):
        """Starts a run while the test holds the cache's lock; its output once
        the lock is let go, after the run said it waits."""
        os.makedirs(self.cache, exist_ok=True)
        with open(os.path.join(self.cache, "lock"), "a+") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            lock.truncate(0)
            lock.write("pid 4242 (edk2 build, since 03:00:00 UTC)\n")
            lock.flush()
            process = start()
            deadline = time.monotonic() + 30
            while "waiting" not in self.read(process.out.name):
                self.assertIsNone(process.poll(), self.read(process.err.name))
                self.assertLess(time.monotonic(), deadline, "no line while waiting")
                time.sleep(0.05)
            time.sleep(0.5)
            self.assertIsNone(process.poll())
            self.assertEqual([c for c in self.calls() if not c.startswith("dpkg-query")], [],
                             "went on under another's lock")
        return self.finish(process)

    def test_a_run_waits_for_the_holder_and_names_it(self):
        status, out, err = self.held_while(self.fetch)
        self.assertEqual(status, 0, err)
        self.assertEqual(out.splitlines()[0], f"edk2 source: waiting for the cache's lock {self.cache}/lock, "
                                              f"held by pid 4242 (edk2 build, since 03:00:00 UTC)")
        self.assertEqual(out.splitlines()[-1], f"{self.cache}/src-{VERSION}/edk2")

    def test_a_build_waits_for_the_holder_and_names_it(self):
        """build-platform's lock is the same: it waits, then goes on to its
        fetch (here refused: no ovmf), which keeps the lock it inherits."""
        firmware = self.path("firmware")
        os.mkdir(firmware)
        for name in ["ErrorLogDxe.efi", "ErrorLogDxe.depex"]:
            open(os.path.join(firmware, name), "wb").close()
        status, out, err = self.held_while(lambda: self.start(
            [os.path.join(EDK2, "build-platform"), "--firmware-build", firmware, "--out", self.path("out")],
            STANDIN_VERSION=""))
        self.assertEqual(status, 1, err)
        self.assertEqual(out.splitlines(), [f"edk2 build: waiting for the cache's lock {self.cache}/lock, "
                                            f"held by pid 4242 (edk2 build, since 03:00:00 UTC)"])
        self.assertEqual(err.splitlines()[-1], "edk2 build: fetching or preparing Debian's EDK2 source failed: "
                                               "Debian package ovmf is not installed")

    def test_two_fetches_at_once_on_an_empty_cache(self):
        """One downloads and unpacks, the other waits and reuses it: both end
        with the tree, and apt-get never runs twice at once."""
        first = self.fetch(STANDIN_APT_SECONDS="1")
        second = self.fetch(STANDIN_APT_SECONDS="1")
        results = [self.finish(first), self.finish(second)]
        for status, out, err in results:
            self.assertEqual(status, 0, err)
            self.assertEqual(out.splitlines()[-1], f"{self.cache}/src-{VERSION}/edk2")
        apt = [c.split()[1] for c in self.calls() if c.startswith("apt-get")]
        self.assertEqual(apt, ["start", "end", "start", "end"], self.calls())
        self.assertEqual(len([c for c in self.calls() if c.startswith("dpkg-source")]), 1)
        self.assertTrue(any("waiting for the cache's lock" in out for _, out, _ in results))


class Interrupted(ScriptTest):
    def interrupted_then_resumed(self, hang, signum):
        open(self.path(f"HANG_{hang}"), "w").close()
        if os.path.exists(self.path(f"{hang}.hanging")):
            os.unlink(self.path(f"{hang}.hanging"))
        process = self.fetch()
        self.wait_for(self.path(f"{hang}.hanging"), process)
        os.killpg(process.pid, signum)
        status, _, err = self.finish(process)
        self.assertNotEqual(status, 0)
        os.unlink(self.path(f"HANG_{hang}"))
        before = len(self.calls())
        status, out, err = self.finish(self.fetch())
        self.assertEqual(status, 0, err)
        self.assertEqual(out.splitlines()[-1], f"{self.cache}/src-{VERSION}/edk2")
        return out, self.calls()[before:]

    def test_an_interrupted_unpack_leaves_nothing_the_next_run_keeps(self):
        for signum in [signal.SIGINT, signal.SIGTERM]:
            with self.subTest(signal.Signals(signum).name):
                shutil.rmtree(self.cache, ignore_errors=True)
                _, calls = self.interrupted_then_resumed("UNPACK", signum)
                self.assertEqual(glob.glob(os.path.join(self.cache, "**", "*.tmp-extract.*"), recursive=True), [])
                self.assertEqual(glob.glob(os.path.join(self.cache, "**", "big-part"), recursive=True), [])
                self.assertTrue(os.path.isfile(os.path.join(self.cache, f"src-{VERSION}", "edk2", "edksetup.sh")))
                # The resumed run unpacked again from a fresh download.
                self.assertEqual([c.split()[0] for c in calls if c.split()[0] in ("dpkg-source", "make")
                                  or c.startswith("apt-get start")],
                                 ["apt-get", "apt-get", "dpkg-source", "make"])

    def test_an_interrupted_basetools_build_is_cleaned_before_it_is_built_again(self):
        for signum in [signal.SIGINT, signal.SIGTERM]:
            with self.subTest(signal.Signals(signum).name):
                shutil.rmtree(self.cache, ignore_errors=True)
                out, calls = self.interrupted_then_resumed("MAKE", signum)
                tree = os.path.join(self.cache, f"src-{VERSION}", "edk2")
                self.assertEqual([c for c in calls if c.startswith("make")],
                                 [f"make -C {tree}/BaseTools clean", f"make -C {tree}/BaseTools -j 2"])
                self.assertIn(f"edk2 source: an earlier BaseTools build was interrupted: cleaning {tree}/BaseTools",
                              out)
                # A third run finds it built: no make at all.
                before = len(self.calls())
                status, _, err = self.finish(self.fetch())
                self.assertEqual(status, 0, err)
                self.assertEqual([c for c in self.calls()[before:] if c.startswith("make")], [])


class InterruptedBuild(ScriptTest):
    """build-platform over a copy of the project (it writes the package's
    generated files beside its sources) and a cache whose source tree is
    unpacked and built, with a stand-in for EDK2's build command."""

    BUILD = """#!/bin/sh
echo "build $*" >>"$STANDIN_LOG"
target=RELEASE; previous=""
for arg in "$@"; do [ "$previous" != -b ] || target=$arg; previous=$arg; done
out=$WORKSPACE/Build/OvmfX64/${target}_GCC5
mkdir -p "$out/FV" "$out/X64/OvmfPkg"
if [ -f "$STANDIN_DIR/HANG_BUILD" ]; then
  echo half >"$out/X64/OvmfPkg/half-written.obj"
  touch "$STANDIN_DIR/BUILD.hanging"
  exec sleep 120
fi
for f in OVMF.fd OVMF_CODE.fd OVMF_VARS.fd; do echo "$*" >"$out/FV/$f"; done
echo image >"$out/X64/ErrorLogDxe.efi"
sel=$out/X64/ErrorLogPkg/IpmiSelLoggerDxe/IpmiSelLoggerDxe/OUTPUT
mkdir -p "$sel" && printf '\\006\\010' >"$sel/IpmiSelLoggerDxe.depex"
"""

    def setUp(self):
        super().setUp()
        self.project = self.path("project")
        for folder in ["edk2", "examples", "base", "core", "debug", "diag", "handoff", "include", "platform",
                       "targets", "translate", "firmware/runtime", "helpers", "driver-folders.txt"]:
            source, target = os.path.join(ROOT, folder), os.path.join(self.project, folder)
            if os.path.isdir(source):
                shutil.copytree(source, target, symlinks=True)
            else:
                shutil.copy(source, target)
        os.makedirs(os.path.join(self.project, "build", "host", "tools"))
        os.symlink(os.path.abspath(ELOGSIM), os.path.join(self.project, "build", "host", "tools", "elogsim"))
        with open(os.path.join(self.bin, "build"), "w") as f:
            f.write(self.BUILD)
        os.chmod(os.path.join(self.bin, "build"), 0o755)
        src = os.path.join(self.cache, f"src-{VERSION}")
        self.tree = os.path.join(src, "edk2")
        os.makedirs(os.path.join(self.tree, "OvmfPkg"))
        os.makedirs(os.path.join(self.tree, "BaseTools"))
        for name, text in [("unpacked.stamp", ""), ("basetools.stamp", ""), ("edk2/edksetup.sh", ""),
                           ("edk2/OvmfPkg/OvmfPkgX64.dsc", "[Components]\n"),
                           ("edk2/OvmfPkg/OvmfPkgX64.fdf", "[FV.DXEFV]\n[FV.FVMAIN_COMPACT]\n")]:
            with open(os.path.join(src, name), "w") as f:
                f.write(text)
        self.firmware = self.path("firmware")
        os.mkdir(self.firmware)
        for name in ["ErrorLogDxe.efi", "ErrorLogDxe.depex"]:
            with open(os.path.join(self.firmware, name), "wb") as f:
                f.write(b"MZ prebuilt")

    def build_platform(self):
        return self.start([os.path.join(self.project, "edk2", "build-platform"), "--firmware-build", self.firmware,
                           "--out", self.path("out"), "--jobs", "2"])

    def test_an_interrupted_build_leaves_nothing_the_next_run_keeps(self):
        ws = os.path.join(self.cache, f"ws-{VERSION}")
        half = os.path.join(ws, "Build", "OvmfX64", "RELEASE_GCC5", "X64", "OvmfPkg", "half-written.obj")
        for signum in [signal.SIGINT, signal.SIGTERM]:
            with self.subTest(signal.Signals(signum).name):
                # Each round builds afresh: no images in the cache, no sign of a stand-in's wait.
                for images in glob.glob(os.path.join(self.cache, "images-*")):
                    shutil.rmtree(images)
                if os.path.exists(self.path("BUILD.hanging")):
                    os.unlink(self.path("BUILD.hanging"))
                open(self.path("HANG_BUILD"), "w").close()
                process = self.build_platform()
                self.wait_for(self.path("BUILD.hanging"), process)
                os.killpg(process.pid, signum)
                status, _, err = self.finish(process)
                self.assertNotEqual(status, 0, err)
                self.assertTrue(os.path.exists(half))
                self.assertEqual([p for p in glob.glob(os.path.join(self.cache, "images-*"))
                                  if not p.endswith(".partial")], [], "images of a cut build")
                os.unlink(self.path("HANG_BUILD"))
                status, out, err = self.finish(self.build_platform())
                self.assertEqual(status, 0, err)
                self.assertIn(f"edk2 build: an earlier build in {ws} was interrupted: its build tree is removed",
                              out.splitlines())
                self.assertFalse(os.path.exists(half), "the interrupted build's file was kept")
                self.assertFalse(os.path.exists(os.path.join(ws, "build.started")))
                for variant in ["source", "binary"]:
                    self.assertTrue(os.path.isfile(self.path("out", variant, "OVMF.fd")))
        # Built whole, the images are found in the cache: no build at all.
        before = len(self.calls())
        status, out, err = self.finish(self.build_platform())
        self.assertEqual(status, 0, err)
        self.assertEqual([c for c in self.calls()[before:] if c.startswith("build")], [])
        self.assertIn("images of these inputs found in the cache", out)

    def test_two_sets_of_inputs_taking_turns_are_both_kept(self):
        # As the main job (the package in place) and the test stage (its
        # release) take turns: the other set's images stay, a third set's
        # arrival removes the oldest.
        def builds_for(extra):
            marker = os.path.join(self.project, "edk2", "inputs-marker")
            if extra is None:
                if os.path.exists(marker):
                    os.unlink(marker)
            else:
                with open(marker, "w") as f:
                    f.write(extra)
            before = len(self.calls())
            status, _, err = self.finish(self.build_platform())
            self.assertEqual(status, 0, err)
            return len([c for c in self.calls()[before:] if c.startswith("build")])

        first, second = builds_for(None), builds_for("second")
        self.assertGreater(first, 0)
        self.assertEqual(second, first)
        self.assertEqual(builds_for(None), 0, "the first set's images were not kept")
        self.assertEqual(builds_for("second"), 0, "the second set's images were not kept")
        self.assertEqual(builds_for("third"), first)
        self.assertEqual(len(glob.glob(os.path.join(self.cache, "images-*"))), 2)
        self.assertEqual(builds_for(None), first, "the oldest set outlived a third one")


class GenTestReports(ScriptTest):
    GOOD = '{"kind": "pcie", "bus": "0x10", "device": 3, "function": 1}'

    def generate(self, examples, c=None, jsonl=None):
        c = c or self.path("reports.c")
        jsonl = jsonl or self.path("reports.jsonl")
        run = subprocess.run([sys.executable, os.path.join(EDK2, "gen-test-reports"), "--elogsim", ELOGSIM,
                              "--c", c, "--jsonl", jsonl, *examples], capture_output=True, text=True, timeout=120)
        self.assertNotIn(NO_TRACEBACK, run.stderr)
        return run

    def test_lines_elogsim_refuses_are_left_out_with_their_line_numbers(self):
        """The reason is elogsim's own; the lines it takes are in both outputs, in order."""
        refused = [
            ('{"kind": "pcie", "bus": "0x1_0"}', 'field "bus": "0x1_0" is not a decimal or 0x-hex number'),
            ('{"kind": "pcie", "bus": "0x 10"}', 'field "bus": "0x 10" is not a decimal or 0x-hex number'),
            ('{"kind": "pcie", "bus": "0x+1"}', 'field "bus": "0x+1" is not a decimal or 0x-hex number'),
            ('{"kind": "pcie", "bus": 1, "bus": 2}', 'duplicated key "bus"'),
            ('{"kind": "pcie", "bus": 256}', 'field "bus": 256 does not fit in 8 bits'),
            (b'{"kind": "pcie", "bus": "\xff"}', None),
        ]
        lines = [b"# reports", self.GOOD.encode(), b""]
        for line, _ in refused:
            lines.append(line if isinstance(line, bytes) else line.encode())
        lines.append(self.GOOD.replace('"0x10"', '"0x11"').encode())
        example = self.path("odd.jsonl")
        with open(example, "wb") as f:
            f.write(b"\n".join(lines) + b"\n")
        verdicts = subprocess.run([ELOGSIM, "--variant", "default", "--format", "json", example],
                                  capture_output=True, text=True, timeout=60, errors="replace")
        elogsim_errors = {json.loads(l)["line"]: json.loads(l).get("error") for l in verdicts.stdout.splitlines()}
        run = self.generate([example])
        self.assertEqual(run.returncode, 0, run.stderr)
        expected = []
        for i, (line, reason) in enumerate(refused):
            number = 4 + i
            reason = reason or elogsim_errors[number]
            self.assertEqual(elogsim_errors.get(number), reason)
            expected.append(f"gen-test-reports: odd.jsonl:{number} left out: elogsim refuses it: {reason}")
        self.assertEqual(run.stderr.splitlines(), expected)
        with open(self.path("reports.jsonl")) as f:
            self.assertEqual(f.read().splitlines(), [self.GOOD, self.GOOD.replace('"0x10"', '"0x11"')])
        with open(self.path("reports.c")) as f:
            table = f.read()
        self.assertIn('"odd.jsonl:2"', table)
        self.assertIn('"odd.jsonl:10"', table)
        self.assertIn(".Bus = 0x10", table)
        self.assertIn(".Bus = 0x11", table)
        self.assertEqual(table.count("ExampleReportPcie"), 2)

    def test_inputs_and_outputs_it_cannot_use(self):
        good = self.path("good.jsonl")
        with open(good, "w") as f:
            f.write(self.GOOD + "\n")
        cases = [
            ("missing example", [self.path("absent.jsonl")], {},
             f"gen-test-reports: cannot read {self.path('absent.jsonl')}: No such file or directory"),
            ("output in a missing folder", [good], {"c": self.path("absent", "reports.c")},
             f"gen-test-reports: cannot write {self.path('absent', 'reports.c')}: No such file or directory"),
            ("jsonl output is a folder", [good], {"jsonl": self.dir},
             f"gen-test-reports: cannot write {self.dir}: Is a directory"),
        ]
        for name, examples, outputs, message in cases:
            with self.subTest(name):
                run = self.generate(examples, **outputs)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stderr.splitlines()[-1:], [message], run.stderr)


class QuotedPlatformFiles(ScriptTest):
    """check-texts holds each document's quotes to the files of edk2/platform/ the build adds:
    the READMEs as they are pass; a copy quoting one file wrongly fails that check alone."""

    QUOTES = ("components.dsc", "dxe-source.fdf", "dxe-binary.fdf", "binary-rule.fdf",
              "sel-logger.dsc", "sel-logger.fdf")

    def check_texts(self, readme, edk2_readme):
        return subprocess.run([sys.executable, os.path.join(EDK2, "check-texts"), "--readme", readme,
                               "--edk2-readme", edk2_readme], capture_output=True, text=True, timeout=60)

    def spoiled(self, document, platform_file, old, new):
        """A copy of DOCUMENT whose quote of PLATFORM_FILE has OLD replaced by NEW."""
        snippet = self.read(os.path.join(EDK2, "platform", platform_file))
        text = self.read(document)
        self.assertIn(old, snippet)
        self.assertIn(snippet, text)
        path = self.path(f"{platform_file}-{os.path.basename(document)}")
        with open(path, "w") as f:
            f.write(text.replace(snippet, snippet.replace(old, new), 1))
        return path

    def test_each_quote_is_checked_in_its_document(self):
        readme, edk2_readme = os.path.join(ROOT, "README.md"), os.path.join(EDK2, "README.md")
        cases = [
            ("the READMEs as they are", lambda: (readme, edk2_readme), None),
            ("the README's DSC lines without the null DebugLib",
             lambda: (self.spoiled(readme, "components.dsc", "BaseDebugLibNull", "BaseDebugLib"), edk2_readme),
             "components.dsc"),
            ("the README's binary INF line naming the source module",
             lambda: (self.spoiled(readme, "dxe-binary.fdf", "ErrorLogDxeBinary/", "ErrorLogDxe/"), edk2_readme),
             "dxe-binary.fdf"),
            ("edk2/README.md's SEL logger lines with another PcdLib",
             lambda: (readme, self.spoiled(edk2_readme, "sel-logger.dsc", "BasePcdLibNull/BasePcdLibNull",
                                           "DxePcdLib/DxePcdLib")),
             "sel-logger.dsc"),
        ]
        for name, documents, wrong in cases:
            with self.subTest(name):
                run = self.check_texts(*documents())
                self.assertEqual(run.returncode, 1 if wrong else 0, run.stdout + run.stderr)
                for quote in self.QUOTES:
                    verdict = "FAIL" if quote == wrong else "PASS"
                    self.assertIn(f"{verdict} edk2/texts/readme-quotes-{quote}\n", run.stdout)


class Unreadable(ScriptTest):
    def test_check_texts_and_compare_reports_name_what_they_cannot_read(self):
        not_utf8 = self.path("not-utf8.txt")
        with open(not_utf8, "wb") as f:
            f.write(b"# text\n\xff\xfe bytes\n")
        absent = self.path("absent.md")
        check_texts = [sys.executable, os.path.join(EDK2, "check-texts"), "--readme"]
        compare = [sys.executable, os.path.join(EDK2, "compare-reports"), "--elogsim", ELOGSIM, "--label", "t"]
        cases = [
            ("check-texts: missing README", check_texts + [absent],
             ["FAIL edk2/texts/texts-readable", f"     cannot read {absent}: No such file or directory"]),
            ("check-texts: README not UTF-8", check_texts + [not_utf8],
             ["FAIL edk2/texts/texts-readable", f"     {not_utf8}: not UTF-8 text (a byte 0xff)"]),
            ("compare-reports: reports not UTF-8", compare + ["--reports", not_utf8, "--debugcon", not_utf8],
             ["FAIL edk2/t/inputs-readable", f"     {not_utf8}: not UTF-8 text (a byte 0xff)"]),
            ("compare-reports: missing reports file", compare + ["--reports", not_utf8.replace("not-utf8", "x"),
                                                                  "--debugcon", absent],
             ["FAIL edk2/t/inputs-readable",
              f"     cannot read {not_utf8.replace('not-utf8', 'x')}: No such file or directory"]),
        ]
        for name, command, lines in cases:
            with self.subTest(name):
                run = subprocess.run(command, capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertEqual(run.stderr, "")
                self.assertEqual(run.stdout.splitlines()[-2:], lines)

    def test_add_to_ovmf_names_what_it_cannot_read_or_write(self):
        """Its message on standard error, status 1; the originals are only read."""
        ovmf = self.path("OvmfPkg")
        os.mkdir(ovmf)
        dsc, fdf = os.path.join(ovmf, "OvmfPkgX64.dsc"), os.path.join(ovmf, "OvmfPkgX64.fdf")
        with open(fdf, "w") as f:
            f.write("[FV.DXEFV]\n[FV.FVMAIN_COMPACT]\n")
        cases = [
            ("platform description missing", None, f"add-to-ovmf: cannot read {dsc}: No such file or directory"),
            ("platform description not UTF-8", b"[Components]\n\xe9\n", f"add-to-ovmf: {dsc}: not UTF-8 text (a byte 0xe9)"),
            ("output is a folder", b"[Components]\n",
             f"add-to-ovmf: cannot write {ovmf}/OvmfPkgX64ErrorLog.dsc: Is a directory"),
        ]
        os.mkdir(os.path.join(ovmf, "OvmfPkgX64ErrorLog.dsc"))
        for name, text, message in cases:
            with self.subTest(name):
                if text is not None:
                    with open(dsc, "wb") as f:
                        f.write(text)
                run = subprocess.run([sys.executable, os.path.join(EDK2, "add-to-ovmf"), ovmf], capture_output=True,
                                     text=True, timeout=60)
                self.assertEqual((run.returncode, run.stderr), (1, message + "\n"))
                self.assertEqual(self.read(fdf), "[FV.DXEFV]\n[FV.FVMAIN_COMPACT]\n")


if __name__ == "__main__":
    unittest.main()
