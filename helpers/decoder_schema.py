#!/usr/bin/env python3
"""docs/elogdecode.schema.json's list of report fields, generated from the
decoder's own table of them (elogdecode --fields): one property per field
name, in the table's order, described by the first row of that name.

  PYTHONPATH=$PWD python3 -m helpers.decoder_schema build/host/tools/elogdecode docs/elogdecode.schema.json

rewrites the list in place; the JSON schema test fails while the committed
file differs from what this writes."""

import json
import re
import subprocess
import sys

# The "properties" object of $defs.fields, from its opening line to its closing brace.
FIELD_LIST = re.compile(r'(    "fields": \{\n(?:      .*\n)*?      "properties": \{\n)((?:        .*\n)*?)(      \}\n)')


def fields_of(elogdecode):
    out = subprocess.run([elogdecode, "--fields"], capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise RuntimeError("elogdecode --fields: status %d: %s" % (out.returncode, out.stderr.strip()))
    return [json.loads(line) for line in out.stdout.splitlines()]


def field_lines(fields):
    lines = []
    for f in fields:
        if f["schema"] is not None:
            lines.append('        %s: {"$ref": "#/$defs/constraint", "description": %s}'
                         % (json.dumps(f["name"]), json.dumps(f["schema"])))
    return ",\n".join(lines) + "\n"


def generated(text, fields):
    """The schema document's text with its field list as the decoder's table says."""
    match = FIELD_LIST.search(text)
    if match is None:
        raise ValueError("no $defs.fields.properties list in the schema document")
    return text[:match.start(2)] + field_lines(fields) + text[match.end(2):]


def main(argv):
    elogdecode, path = argv
    with open(path) as f:
        text = f.read()
    new = generated(text, fields_of(elogdecode))
    if new != text:
        with open(path, "w") as f:
            f.write(new)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
