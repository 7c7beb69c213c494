#!/usr/bin/env python3
"""What elogdecode's answers must say of the report that gave a record.

A report's fields are computed here from the report itself, with the helpers
of the independent model (helpers/model.py), never from the
decoder: an answer covers a report when the report's value of every field
the answer pins lies in what the answer allows, and every packed byte is the
report's.  Every field of the kind must be pinned, packed or open, once.
Which fields each kind has, and the platform count each lies below, are the
decoder's own words (elogdecode --fields, read once by load_fields); what
each field holds of a report is computed here alone.  The round trip, the
BMC boot's SEL check and the main job use it.
"""

import json
import subprocess
import sys

sys.dont_write_bytecode = True

from helpers import model  # noqa: E402

# elogdecode --fields: one object per field of each kind, in order.
FIELDS = []

# Devices and functions by the PCI numbering, on every platform.
PCI_LIMITS = {"pci_devices": 32, "pci_functions": 8}


def load_fields(elogdecode):
    """Reads the decoder's fields; every check below needs them."""
    out = subprocess.run([elogdecode, "--fields"], capture_output=True, text=True, timeout=60)
    if out.returncode != 0 or not out.stdout.strip():
        raise RuntimeError("elogdecode --fields: status %d: %s" % (out.returncode, out.stderr.strip()))
    FIELDS[:] = [json.loads(line) for line in out.stdout.splitlines()]


def _fields():
    if not FIELDS:
        raise RuntimeError("decoder_answers.load_fields(elogdecode) was not called")
    return FIELDS


ECC_NAMES = {0: "none", 1: "single-bit", 2: "multi-bit"}
ZERO_BANK = dict.fromkeys(model.BANK_FIELDS, 0)


def vocabulary(kind, variant):
    """The names of the kind's fields in the variant, in order."""
    return [f["name"] for f in _fields() if f["kind"] == kind and variant in f["variants"]]


def default_entry(rep):
    """The entry the default variant encodes, and its place; None when none."""
    m = model.Model("default", [])
    for i, bank in enumerate(m.default_entries(rep)):
        row = m.default_entry_row(rep, bank)
        if row is not None and row[0] != "umc-skip":
            return i, bank
    return None, None


def severity(status):
    if model.uc(status):
        return "uncorrectable"
    return "deferred" if model.deferred(status) else "corrected"


def ecc_classes(synd, nodes, f17):
    """The report's ECC class: one name, or every name a machine of unknown
    ECC configuration (nodes None) may give."""
    if nodes is not None:
        return {ECC_NAMES[model.classify(synd, nodes, f17)]}
    sizes = [[0x400], [0x480]] + ([[0x680]] if f17 else [])
    return {ECC_NAMES[model.classify(synd, n, f17)] for n in sizes}


def truth(kind, rep, variant, nodes):
    """Every field of the report as the decoder names it. ecc_class is a set."""
    f17 = variant == "f17m3"
    if kind == "mca":
        if f17:
            idx = rep["bank_index"]
            bank = rep["banks"][idx] if idx < len(rep["banks"]) else ZERO_BANK
            place = {"bank_index": idx}
        else:
            entry, bank = default_entry(rep)
            if bank is None:
                return None
            place = {"entry": entry, "bank_number": bank["number"]}
        st, synd, ipid = bank["status"], bank["synd"], bank["ipid"]
        loc = rep["location"]
        a = (bank["addr"] & 0x00FFFFFFFFFFFFFF) >> 32 & 0xF
        t = dict(place)
        t.update({
            "hardware_id": model.hardware_id(ipid), "mca_type": model.mca_type(ipid),
            "instance": none_for(model.instance_index(ipid), 0xFF), "val": model.val(st), "ext": model.ext(st),
            "syndv": model.syndv(st), "severity": severity(st), "syndrome_type": (synd >> 24) & 7,
            "ecc_class": ecc_classes(synd, nodes, f17), "info_bits_1_0": model.info(synd) & 3,
            "info_bits_4_2": (model.info(synd) & 0x1F) >> 2,
            "addr_lowest_bit": model.lowest_set_bit(a) if a else None,
            "socket": rep["socket"], "die": rep["die"],
            "location": "null" if loc is None else "given",
            "location_socket": None if loc is None else loc["socket"],
            "location_channel": None if loc is None else loc["channel"],
            "dimm": rep["dimm"],
        })
        return t
    return {name: rep[name] for name in vocabulary(kind, variant)}


def none_for(value, none):
    """A derived index the decoder writes as JSON null where the driver has none."""
    return None if value == none else value


def allows(constraint, value):
    """Names for a named value (severity, ECC class), ranges for a number;
    a null among the ranges allows no value (an index the table does not
    list, no address bit set, a NULL pointer)."""
    if isinstance(value, (str, set)):
        values = value if isinstance(value, set) else {value}
        return bool(values & set(constraint.get("names", [])))
    ranges = constraint.get("ranges", [])
    if value is None:
        return None in ranges
    bits = value & constraint.get("mask", (1 << 64) - 1)
    return any(r is not None and r[0] <= bits <= r[1] for r in ranges)


def outside(kind, rep, variant, platform):
    """Whether the report names a place the platform (a dict of counts, or
    None for one without bounds) does not have."""
    t = truth(kind, rep, variant, None)
    if t is None:
        return False
    for f in _fields():
        if f["kind"] != kind or f["bound"] is None or not isinstance(t.get(f["name"]), int):
            continue
        limit = PCI_LIMITS.get(f["bound"]) or (platform or {}).get(f["bound"])
        if limit is not None and t[f["name"]] >= limit:
            return True
    return False


def accounting_error(answer, variant):
    """Why the answer does not name every field of its kind exactly once."""
    named = list(answer["fields"]) + [f for p in answer["packed"] for f in p["fields"]] + answer["open"]
    want = vocabulary(answer["entry"], variant)
    if sorted(named) != sorted(want):
        return "fields %s, expected each of %s once" % (sorted(named), sorted(want))
    return None


def covers(answer, kind, rep, variant, nodes):
    """None when the answer covers the report, else why not."""
    if answer["entry"] != kind:
        return "entry %s, the report is %s" % (answer["entry"], kind)
    t = truth(kind, rep, variant, nodes)
    if t is None:
        return "the report has no entry the driver encodes"
    for name, constraint in answer["fields"].items():
        if name not in t:
            return "unknown field %s" % name
        if not allows(constraint, t[name]):
            return "%s is %r, the answer allows %s" % (name, t[name], json.dumps(constraint))
    for p in answer["packed"]:
        high, low = p["fields"]
        if t[high] is None or t[low] is None:
            return "packed %s/%s missing" % (high, low)
        if ((t[high] << p["shift"]) | t[low]) & 0xFF != p["value"]:
            return "packed %s/%s gives 0x%02x, the answer says 0x%02x" % (
                high, low, ((t[high] << p["shift"]) | t[low]) & 0xFF, p["value"])
    return None


def covering_answer(answers, kind, rep, variant, nodes):
    """(an answer that covers the report, every answer's reason if none)."""
    reasons = []
    for a in answers:
        why = covers(a, kind, rep, variant, nodes)
        if why is None:
            return a, []
        reasons.append("%s: %s" % (a["form"], why))
    return None, reasons


# -- other reports an answer stands for: its example with open fields
# changed, and its pinned fields drawn from what the answer allows

def _bank(example, variant):
    return example["banks"][example.get("bank_index", 0)] if variant == "f17m3" else example["banks"][-1]


def _num(v):
    return int(v, 16) if isinstance(v, str) else v


def _set_bits(bank, reg, low, count, value):
    v = _num(bank.get(reg, 0))
    mask = ((1 << count) - 1) << low
    bank[reg] = "0x%x" % ((v & ~mask) | ((value << low) & mask))


# The fields of a machine-check report held in bits of a bank register.
BANK_BITS = {"hardware_id": ("ipid", 32, 12), "mca_type": ("ipid", 48, 16), "instance": ("ipid", 0, 32),
             "val": ("status", 63, 1), "ext": ("status", 16, 6), "syndv": ("status", 53, 1),
             "syndrome_type": ("synd", 24, 3), "info_bits_1_0": ("synd", 0, 2), "info_bits_4_2": ("synd", 2, 3)}
# The bits of the other kinds' fields.
WIDTHS = {"severity": 32, "bus": 8, "device": 8, "function": 8, "channel": 16, "dimm": 16, "socket": 16,
          "error_word": 32, "flags": 32, "error_id": 8}


def _draw(constraint, width, r):
    """A value the constraint allows, at random: one of its names, or a
    number whose bits under the mask lie in one of its ranges (the others
    random within the field's width)."""
    if "ranges" not in constraint:
        return r.choice(constraint["names"])
    chosen = r.choice(constraint["ranges"])
    if chosen is None:
        return None
    lo, hi = chosen
    v = r.randint(lo, hi)
    if "mask" not in constraint:
        return v
    mask = constraint["mask"]
    if v & ~mask:
        v = lo
    return (r.getrandbits(width) & ~mask) | v


def _set_pinned(e, bank, name, value, r):
    """Gives the example's field the value (a name or the decoder's number
    for it), as the report would carry it."""
    if e["kind"] != "mca":
        e[name] = value
    elif name == "instance":
        # The decoder names the memory controller's instance by its index in
        # the instance table; 0xFF is an InstanceId the table does not list.
        table = model.INSTANCE_TABLES.get(model.hardware_id(_num(bank.get("ipid", 0))), [])
        _set_bits(bank, "ipid", 0, 32, table[value] if value is not None and value < len(table) else 0)
    elif name in BANK_BITS:
        _set_bits(bank, *BANK_BITS[name], value)
    elif name == "severity":
        uc, deferred_ = {"corrected": (0, 0), "deferred": (0, 1), "uncorrectable": (1, r.getrandbits(1))}[value]
        _set_bits(bank, "status", 61, 1, uc)
        _set_bits(bank, "status", 44, 1, deferred_)
    elif name == "ecc_class":
        # The decoder's own syndromes: symbol 0 with one syndrome bit
        # (single-bit) or two (multi-bit); no length, no class.
        if (_num(bank.get("synd", 0)) >> 24) & 7 == 2:
            _set_bits(bank, "synd", 18, 6, 0 if value == "none" else 1)
            _set_bits(bank, "synd", 32, 32, {"none": 0, "single-bit": 1, "multi-bit": 3}[value])
            _set_bits(bank, "synd", 9, 5, 0)
    elif name == "addr_lowest_bit":
        # ErrorAddr bits 35:32: none set (null), or the lowest set one.
        a = r.getrandbits(64) & ~(0xF << 32)
        if value is not None:
            a |= ((r.getrandbits(4) << 1 | 1) << value & 0xF) << 32
        bank["addr"] = "0x%x" % a
    elif name == "bank_number":
        bank["number"] = "0x%x" % value
    elif name in ("socket", "die"):
        e[name] = value
    elif name == "location":
        if value == "null":
            e["location"] = None
        elif e.get("location") is None:
            e["location"] = {"socket": r.getrandbits(8), "channel": r.getrandbits(8)}
    elif name in ("location_socket", "location_channel"):
        if e.get("location") is not None:
            e["location"][name[len("location_"):]] = value
    elif name == "dimm":
        e["dimm"] = value
    else:
        raise ValueError("varied: no way to give the pinned field %s a value" % name)


def varied(example, answer, variant, r):
    """A copy of the example with every open field (that can be set on its
    own) given a random value, and then every pinned field a random value of
    those the answer allows: the answer says these give the same bytes."""
    e = json.loads(json.dumps(example))
    open_ = set(answer["open"])
    kind = e["kind"]
    if kind != "mca":
        for name in open_:
            e[name] = r.getrandbits(WIDTHS[name])
        for name, constraint in answer["fields"].items():
            _set_pinned(e, None, name, _draw(constraint, WIDTHS[name], r), r)
        return e
    bank = _bank(e, variant)
    for name, (reg, low, count) in BANK_BITS.items():
        if name in open_ and name != "syndrome_type":
            _set_bits(bank, reg, low, count, r.getrandbits(count))
    if "severity" in open_:
        _set_bits(bank, "status", 61, 1, r.getrandbits(1))
        _set_bits(bank, "status", 44, 1, r.getrandbits(1))
    if "ecc_class" in open_:
        # the syndrome, its length and the symbol: any class
        _set_bits(bank, "synd", 32, 32, r.getrandbits(32))
        _set_bits(bank, "synd", 18, 6, r.getrandbits(6))
        _set_bits(bank, "synd", 9, 5, r.getrandbits(5))
        if "syndrome_type" in open_:
            _set_bits(bank, "synd", 24, 3, r.getrandbits(3))
    if "addr_lowest_bit" in open_:
        bank["addr"] = "0x%x" % r.getrandbits(64)
    if variant == "default" and "bank_number" not in answer["fields"]:
        bank["number"] = "0x%x" % r.getrandbits(64)
    for name in ("socket", "die"):
        if name in open_:
            e[name] = r.getrandbits(8)
    if "location" in open_ and r.random() < 0.3:
        e["location"] = None
    elif e.get("location") is not None:
        for name in ("socket", "channel"):
            if "location_" + name in open_:
                e["location"][name] = r.getrandbits(8)
    if "dimm" in open_:
        e["dimm"] = None if r.random() < 0.2 else r.getrandbits(8)
    # In the kind's order: the unit kind before its instance, the syndrome
    # type before the ECC class, the McaLocation before its fields.
    for name, constraint in answer["fields"].items():
        width = BANK_BITS[name][2] if name in BANK_BITS else 8
        _set_pinned(e, bank, name, _draw(constraint, width, r), r)
    return e
