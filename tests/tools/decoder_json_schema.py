#!/usr/bin/env python3
"""elogdecode's JSON output against docs/elogdecode.schema.json.

The schema documents every field (each property has a description, no
object admits fields it does not name); its list of report fields is the one
helpers/decoder_schema.py generates from elogdecode --fields; real output of elogdecode (every
record elogsim writes for the example reports, records the driver cannot
have written, bad records, raw input, on the default, a small and a wide
platform) must validate against it; and the output keeps the shapes the
schema promises: null for a value the driver has none of, names for every
kind's severity, a reading for every packed byte.

  decoder_json_schema.py ELOGSIM ELOGDECODE EXAMPLES SCHEMA

Prints PASS/FAIL per check and "schema: N passed, N failed" last.
"""

import json
import os
import subprocess
import sys
import tempfile

import jsonschema

sys.dont_write_bytecode = True

from helpers import decoder_schema
from helpers.pass_fail import Checks

VARIANTS = ("default", "f17m3")
PLATFORMS = {"default": [], "small": ["--sockets", "1", "--dies", "2", "--channels", "4", "--dimms", "1"],
             "wide": ["--sockets", "65536", "--dies", "65536", "--channels", "65536", "--dimms", "65536"]}
SEL_FRAME = "0000020000000021000400"
# Records no form writes, or that only some platforms allow.
OTHER_SEL = [
    "0000020000000021000407006fa21282",  # a sensor type the driver never writes
    "000002000000002100040c006fa00999",  # an event data 2 no form writes
    "000002000000002100040c006f00ff01",  # a DRAM ECC channel beyond the table
    "000002000000002100040c006fa0f111",  # an InstanceId no table lists
    "000002000000002100040c006fa03021",  # no address bit set
    "00000200000000210004c0006fa12386",  # the location byte of socket 2
]
OTHER_DESCRIPTORS = ["90312403", "0a0600", "ffffff"]

check = Checks()


def run(cmd, stdin=None):
    return subprocess.run(cmd, input=stdin, capture_output=True, text=True, timeout=120, check=False)


def written_records(elogsim, examples):
    sel, descriptors = set(), set()
    for variant in VARIANTS:
        out = run([elogsim, "--variant", variant, "--format", "json", os.path.join(examples, variant + ".jsonl")])
        for line in out.stdout.splitlines():
            o = json.loads(line)
            if o.get("sel"):
                sel.add(o["sel"])
            if o.get("smbios"):
                descriptors.add(o["smbios"])
    return sorted(sel), sorted(descriptors)


def resolve(root, ref):
    node = root
    for part in ref.lstrip("#/").split("/"):
        node = node[part]
    return node


def undocumented(root, schema=None, path="$"):
    """Every property of the schema without a description (its own or that
    of the definition it refers to), and every object schema that admits
    fields it does not name."""
    schema = root if schema is None else schema
    found = []
    if isinstance(schema, dict):
        if schema.get("type") == "object" and "properties" in schema and schema.get("additionalProperties") is not False:
            found.append(path + " admits unnamed fields")
        for name, sub in schema.get("properties", {}).items():
            described = "description" in sub or ("$ref" in sub and "description" in resolve(root, sub["$ref"]))
            if not described:
                found.append("%s.%s has no description" % (path, name))
        for key, sub in schema.items():
            found += undocumented(root, sub, path + "." + key)
    elif isinstance(schema, list):
        for i, sub in enumerate(schema):
            found += undocumented(root, sub, "%s[%d]" % (path, i))
    return found


def walk_answers(objects):
    for o in objects:
        for v in o.get("variants", []):
            for a in v.get("answers", []):
                yield o, v, a


def main(argv):
    elogsim, elogdecode, examples, schema_path = argv
    with open(schema_path) as f:
        text = f.read()
    schema = json.loads(text)
    check("schema-field-list-generated", decoder_schema.generated(text, decoder_schema.fields_of(elogdecode)) == text,
          "regenerate it: PYTHONPATH=$PWD python3 -m helpers.decoder_schema build/host/tools/elogdecode " + schema_path)
    try:
        jsonschema.Draft202012Validator.check_schema(schema)
        check("schema-is-a-schema", True)
    except jsonschema.SchemaError as e:
        check("schema-is-a-schema", False, e.message)
        return 1
    missing = undocumented(schema)
    check("schema-documents-every-field", not missing, "; ".join(missing[:5]))
    validator = jsonschema.Draft202012Validator(schema)

    sel, descriptors = written_records(elogsim, examples)
    all_objects = []
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "sel.raw")
        with open(raw, "wb") as f:
            f.write(b"".join(bytes.fromhex(h) for h in sel) + b"\x01\x02")  # and a short tail
        inputs = {
            "sel": ([], "\n".join(sel + OTHER_SEL + ["not hex"]) + "\n"),
            "descriptors": (["--smbios"], "\n".join(descriptors + OTHER_DESCRIPTORS + ["09"]) + "\n"),
            "raw": (["--raw", raw], None),
        }
        for platform, platform_args in PLATFORMS.items():
            for name, (args, text) in inputs.items():
                out = run([elogdecode, "--format", "json"] + platform_args + args, text)
                objects = [json.loads(line) for line in out.stdout.splitlines()]
                errors = []
                for o in objects:
                    errors += ["record %s: %s at %s" % (o.get("record"), e.message, list(e.absolute_path))
                               for e in validator.iter_errors(o)]
                check("%s-%s-validates" % (name, platform), objects and not errors and out.returncode == 1,
                      "exit %d, %d objects; %s" % (out.returncode, len(objects), "; ".join(errors[:3])))
                all_objects += objects

        # The listing's objects, of the same records.
        listed = []
        for name, (args, text) in inputs.items():
            if name == "descriptors":
                continue
            out = run([elogdecode, "--list", "--format", "json"] + args, text)
            objects = [json.loads(line) for line in out.stdout.splitlines()]
            errors = []
            for o in objects:
                errors += ["record %s: %s at %s" % (o.get("record"), e.message, list(e.absolute_path))
                           for e in validator.iter_errors(o)]
            check("%s-listing-validates" % name, objects and not errors and out.returncode == 1,
                  "exit %d, %d objects; %s" % (out.returncode, len(objects), "; ".join(errors[:3])))
            listed += [o for o in objects if "error" not in o]
    check("listing-has-driver-and-other-records", {o["driver"] for o in listed} == {True, False},
          "%d listed" % len(listed))
    # A listed record is refused as a decoded one, and the listing's shapes are held.
    for name, spoil in (("a-driver-record-without-unit", lambda o: o.pop("unit")),
                        ("an-other-record-with-variants", lambda o: o.update(driver=False)),
                        ("a-time-that-is-no-date", lambda o: o.update(time="yesterday"))):
        spoiled = json.loads(json.dumps(next(o for o in listed if o["driver"])))
        spoil(spoiled)
        check("listing-refuses-" + name, not validator.is_valid(spoiled))

    answers = list(walk_answers(all_objects))
    check("answers-seen", len(answers) > 50, "%d answers" % len(answers))
    severities = {a["entry"]: a["fields"]["severity"] for _, _, a in answers if "severity" in a["fields"]}
    check("severity-has-names-in-every-kind",
          set(severities) == {"mca", "pcie", "oem60"} and all("names" in s for s in severities.values()),
          json.dumps(severities))
    nulls = {name for _, _, a in answers for name, f in a["fields"].items() if None in f.get("ranges", [])}
    check("none-is-null", nulls == {"instance", "addr_lowest_bit"}, sorted(nulls))
    numbers_255 = [(a["form"], name) for _, _, a in answers for name, f in a["fields"].items()
                   if name in ("instance", "addr_lowest_bit") and any(r and r[1] >= 0xFF for r in f.get("ranges", []))]
    check("no-sentinel-numbers", not numbers_255, numbers_255[:3])
    derived = {name for _, _, a in answers for name, f in a["fields"].items() if "derived" in f}
    check("derived-values-named", {"instance", "addr_lowest_bit", "ecc_class", "location"} <= derived, sorted(derived))
    # The validator refuses a field the schema does not document.
    spoiled = json.loads(json.dumps(next(o for o in all_objects if o.get("variants"))))
    spoiled["variants"][0]["undocumented"] = 1
    check("an-undocumented-field-is-refused", not validator.is_valid(spoiled))
    packed_ok = all(p["readings"] for _, _, a in answers for p in a["packed"])
    check("every-packed-byte-has-a-reading", packed_ok)
    ipmitool = [o for o in all_objects if o.get("kind") == "sel"]
    check("every-sel-record-has-its-ipmitool-line", ipmitool and all("ipmitool" in o for o in ipmitool))
    return check.summary("schema")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
