"""Independent Python model of what elogsim's two loggers receive.

The model is written from the driver's documented behaviour, not from its
source.  It keeps its own 16-byte record buffer across reports, exactly as
the driver's single shared buffer lives across protocol calls, and produces
the JSON object that `elogsim --format json` prints for each input line.

Logger A (log type 0) receives the descriptor bytes, logger B (log type 1)
the 16 SEL bytes.  Bad lines never reach the driver, so they leave the
buffer untouched.
"""

import json
import re

SUCCESS = 0
INVALID_PARAMETER = 0x8000000000000002
NOT_FOUND = 0x800000000000000E

KINDS = ("mca", "pcie", "memtest", "oem40", "oem50", "oem60")

# ---------------------------------------------------------------- tables
# The fuzz oracle's rows are generated from these tables at build time
# (fuzz/oracle_rows.py), so that each rule stands once in the tests.

UMC_CHANNEL_CODE = [0x00, 0x02, 0x06, 0x04, 0x0E, 0x0C, 0x08, 0x0A]
UMC_BANK_CHANNEL = [0x03, 0x02, 0x00, 0x01, 0x07, 0x06, 0x04, 0x05]

INSTANCE_TABLES = {
    0x96: [0x00050F00, 0x00150F00, 0x00250F00, 0x00350F00,
           0x00450F00, 0x00550F00, 0x00650F00, 0x00750F00],
    0x18: [0x13B17000, 0x13C17000, 0x13D17000, 0x13E17000],
    0x46: [0x115C0000, 0x116C0000, 0x117C0000, 0x118C0000],
}

# Banks of the f17m3 SEL table other than the memory controller (all want
# Val): (HardwareID, McaType) -> (Event Data 3, kind of offset rule, ext test)
#   "uc"   : 2 if UC else 1
#   "pie"  : Data Fabric PIE rule (info bits / UC); with SyndV, Event Data 3
#            has info bits 4:2 ORed in
#   "smu"  : SMU/MP5 rule (syndrome type / UC)
#   ext test: None for any ext, ("is", n) or ("is not", n)
F17_SEL_ROWS = {
    (0x2E, 1): (0x30, "pie", ("is", 2)),
    (0x2E, 2): (0x87, "uc", None),
    (0x18, 0): (0x40, "uc", ("is not", 1)),
    (0x01, 1): (0x8B, "smu", None),
    (0x01, 2): (0x8C, "smu", None),
    (0xFF, 1): (0x8A, "uc", None),
    (0x05, 1): (0x89, "uc", None),
    (0x46, 0): (0x8D, "uc", None),
    (0xB0, 0): (0x80, "uc", None),
    (0xB0, 1): (0x81, "uc", None),
    (0xB0, 2): (0x82, "uc", None),
    (0xB0, 3): (0x83, "uc", None),
    (0xB0, 5): (0x84, "uc", None),
    (0xB0, 6): (0x85, "uc", None),
    (0xB0, 7): (0x86, "uc", None),
}

# The fixed bytes of every SEL record: offset -> value (record type, the
# timestamp, generator ID, EvM revision, event/reading type, Event Data 1's
# preset); bytes 0-1, 10, 11, 14 and 15 are the builder's.
SEL_FRAME = {2: 0x02, 3: 0x00, 4: 0x00, 5: 0x00, 6: 0x00, 7: 0x21, 8: 0x00, 9: 0x04,
             12: 0x6F, 13: 0xA0}

# The memory controller's error kinds by ext, in both variants:
# ext -> (descriptor, Event Data 3 high bits of the SEL record)
#   descriptor: None for DRAM ECC (the event type of the ECC class, then
#   0, 0), else (event type, code, detail); any other ext has no encoding.
UMC_EXT_ROWS = {
    0: (None, 0x00),
    4: ((0x90, 0x10, 0x01), 0x10),
    5: ((0x90, 0x20, 0x01), 0x20),
}


def ext_test_passes(test, e):
    if test is None:
        return True
    how, n = test
    return e == n if how == "is" else e != n

# ---------------------------------------------------------------- fields


def bit(v, n):
    return (v >> n) & 1


def val(status):
    return bit(status, 63)


def uc(status):
    return bit(status, 61)


def syndv(status):
    return bit(status, 53)


def deferred(status):
    return bit(status, 44)


def ext(status):
    return (status >> 16) & 0x3F


def hardware_id(ipid):
    return (ipid >> 32) & 0xFFF


def mca_type(ipid):
    return (ipid >> 48) & 0xFFFF


def info(synd):
    return synd & 0x3FFFF


def instance_index(ipid):
    table = INSTANCE_TABLES.get(hardware_id(ipid))
    if table is None:
        return 0xFF
    inst = ipid & 0xFFFFFFFF
    for i, v in enumerate(table):
        if v == inst:
            return i
    return 0xFF


def lowest_set_bit(v):
    for i in range(32):
        if v >> i & 1:
            return i
    return 0xFF


def popcount(v):
    return bin(v).count("1")


# ---------------------------------------------------------------- ECC


def ecc_symbol_size(nodes, f17):
    size = 8
    for v in nodes[:8]:            # at most the eight Data Fabric devices
        if v == 0:
            continue
        if f17 and v & 0x200:
            size = 16
        if v & 0x400:
            if not v & 0x80:
                size = 4
            break
    return size


def is_multi_bit(symbol, syndrome, nodes, f17):
    size = ecc_symbol_size(nodes, f17)
    mask = None
    if f17 and size == 16:
        if symbol <= 15 or symbol == 0x1F:
            mask = 0x0000FFFF
        elif 0x10 <= symbol <= 0x14 or symbol == 0x20:
            mask = 0xFFFF0000
        else:
            mask = 0x0000000F
    elif size == 8:
        if symbol <= 7 or symbol == 0x11:
            mask = 0x000000FF
        elif 8 <= symbol <= 0x0E or symbol == 0x12:
            mask = 0x0000FF00
        else:
            return 0
    else:
        mask = 0x0000000F
    return 0 if popcount(syndrome & mask) == 1 else 1


def classify(synd, nodes, f17):
    """0 none, 1 single-bit, 2 multi-bit."""
    if (synd >> 24) & 7 != 2 or (synd >> 18) & 0x3F == 0:
        return 0
    symbol = (info(synd) >> 8) & 0x3E
    syndrome = synd >> 32
    return 2 if is_multi_bit(symbol, syndrome, nodes, f17) else 1


ECC_EVENT_TYPE = {0: 0x03, 1: 0x01, 2: 0x02}

# ---------------------------------------------------------------- input


class BadLine(Exception):
    pass


class _Float:
    """Marks a JSON number with a fraction or an exponent."""


def _reject_constant(name):
    raise BadLine("not JSON: " + name)


_DEC = re.compile(r"[0-9]+")
_HEX = re.compile(r"0x[0-9a-fA-F]+")


def number(value, bits, name):
    if isinstance(value, bool) or value is None or isinstance(value, _Float):
        raise BadLine(name + ": not an integer")
    if isinstance(value, int):
        n = value
        if n < 0:
            raise BadLine(name + ": negative")
    elif isinstance(value, str):
        if _DEC.fullmatch(value):
            n = int(value, 10)
        elif _HEX.fullmatch(value):
            n = int(value, 16)
        else:
            raise BadLine(name + ": not a number text")
    else:
        raise BadLine(name + ": not an integer")
    if n >= 1 << bits:
        raise BadLine(name + ": too wide")
    return n


FIELDS = {
    "mca": {"socket": 8, "die": 8, "banks": None, "bank_count": 8,
            "bank_index": 8, "location": None, "dimm": None},
    "pcie": {"severity": 32, "bus": 8, "device": 8, "function": 8},
    "memtest": {"socket": 16, "channel": 16, "dimm": 16},
    "oem40": {},
    "oem50": {"error_word": 32},
    "oem60": {"severity": 32, "flags": 32, "error_id": 8},
}
BANK_FIELDS = ("number", "status", "addr", "ipid", "synd")


def parse_report(text, f17):
    """Returns (kind, fields) or raises BadLine."""
    try:
        obj = json.loads(text, parse_float=lambda s: _Float(),
                         parse_constant=_reject_constant)
    except BadLine:
        raise
    except ValueError:
        raise BadLine("not JSON")
    if not isinstance(obj, dict):
        raise BadLine("not an object")
    kind = obj.get("kind")
    if not isinstance(kind, str) or kind not in KINDS:
        raise BadLine("unknown kind")
    allowed = FIELDS[kind]
    rep = {"null": False}
    for key, value in obj.items():
        if key == "kind":
            continue
        if key == "null":
            if not isinstance(value, bool):
                raise BadLine("null: not a boolean")
            rep["null"] = value
            continue
        if key not in allowed:
            raise BadLine("unknown field " + key)
        width = allowed[key]
        if width is not None:
            rep[key] = number(value, width, key)
        elif key == "banks":
            if not isinstance(value, list):
                raise BadLine("banks: not an array")
            banks = []
            for b in value:
                if not isinstance(b, dict):
                    raise BadLine("bank: not an object")
                entry = dict.fromkeys(BANK_FIELDS, 0)
                for bk, bv in b.items():
                    if bk not in BANK_FIELDS:
                        raise BadLine("unknown bank field " + bk)
                    entry[bk] = number(bv, 64, bk)
                banks.append(entry)
            rep["banks"] = banks
        elif key == "location":
            if value is None:
                rep["location"] = None
            elif isinstance(value, dict):
                loc = {"socket": 0, "channel": 0}
                for lk, lv in value.items():
                    if lk not in loc:
                        raise BadLine("unknown location field " + lk)
                    loc[lk] = number(lv, 8, lk)
                rep["location"] = loc
            else:
                raise BadLine("location: not an object")
        elif key == "dimm":
            rep["dimm"] = None if value is None else number(value, 8, key)
    # a field left out is 0; bank_count's default depends on the layout
    for key in allowed:
        if key not in rep:
            if key == "banks":
                rep[key] = []
            elif key == "location":
                rep[key] = {"socket": 0, "channel": 0}
            elif key != "bank_count":
                rep[key] = 0
    if kind == "mca":
        banks = rep["banks"]
        if f17:
            if "bank_count" not in rep:
                if len(banks) > 0xFF:
                    raise BadLine("too many banks")
                rep["bank_count"] = len(banks)
            if len(banks) > rep["bank_count"]:
                raise BadLine("more banks than bank_count")
        else:
            rep.setdefault("bank_count", 0)
            if len(banks) > 23:
                raise BadLine("more than 23 banks")
    return kind, rep


# ---------------------------------------------------------------- model


class Model:
    def __init__(self, variant, ecc_nodes, trace=False):
        self.f17 = variant == "f17m3"
        self.nodes = list(ecc_nodes)
        self.trace = trace
        self.buf = bytearray(16)
        self.debug = []
        self.hits = set()   # the rows and cases this model went through

    def hit(self, *tag):
        self.hits.add(" ".join(str(t) for t in tag))

    def classify(self, synd):
        cls = classify(synd, self.nodes, self.f17)
        if cls:
            self.hit("ecc size", ecc_symbol_size(self.nodes, self.f17), "class", cls)
        else:
            self.hit("ecc unusable syndrome")
        return cls

    # -- shared pieces

    def frame(self):
        for i, v in SEL_FRAME.items():
            self.buf[i] = v

    def sel(self, sensor, offset, ed2, ed3):
        self.frame()
        b = self.buf
        b[10] = sensor
        b[11] = 0x00
        b[13] |= offset
        b[14] = ed2 & 0xFF
        b[15] = ed3 & 0xFF
        return SUCCESS

    def desc(self, *bytes_):
        for i, v in enumerate(bytes_):
            self.buf[i] = v & 0xFF
        return SUCCESS

    # -- f17m3 machine check

    def f17_mca_desc(self, rep):
        if rep["bank_index"] >= rep["bank_count"]:
            self.hit("f17 bank index not below bank count")
            return INVALID_PARAMETER
        bank = rep["bank"]
        st, ipid, synd = bank["status"], bank["ipid"], bank["synd"]
        hw, ty = hardware_id(ipid), mca_type(ipid)
        if hw == 0x96:
            e = ext(st)
            self.hit("f17 desc umc ext", e if e in UMC_EXT_ROWS else "other")
            if e not in UMC_EXT_ROWS:
                return NOT_FOUND
            descriptor, _ = UMC_EXT_ROWS[e]
            if descriptor is None:
                cls = self.classify(synd)
                return self.desc(ECC_EVENT_TYPE[cls], 0, 0, 0)
            return self.desc(*descriptor, 0)
        if hw == 0x2E and ty == 1 and val(st) and ext(st) == 2:
            loc = ((rep["socket"] << 4) | rep["die"]) & 0xFF
            i = info(synd)
            self.hit("f17 desc data fabric syndv", syndv(st))
            if syndv(st):
                code = 0x31 if i & 3 == 1 else 0x32
                return self.desc(0x90, code, loc, (i & 0x1F) >> 2)
            code = 0x32 if uc(st) else 0x31
            return self.desc(0x90, code, loc, 0)
        return NOT_FOUND

    def f17_mca_sel(self, rep):
        if rep["bank_index"] >= rep["bank_count"]:
            return INVALID_PARAMETER
        bank = rep["bank"]
        st, ipid, synd = bank["status"], bank["ipid"], bank["synd"]
        hw, ty = hardware_id(ipid), mca_type(ipid)
        if hw == 0x96:
            loc = rep["location"]
            if loc is None:
                self.hit("f17 sel umc null location")
                return INVALID_PARAMETER
            self.frame()
            self.buf[10] = 0x0C
            self.buf[11] = 0x00
            e = ext(st)
            dimm = rep["dimm"]
            self.debug.append(
                "MCA UMC Error:Type %x Socket %x Channel %x DIMM %x\n"
                % (e, loc["socket"], loc["channel"],
                   1 if dimm is not None and dimm > 1 else 0))
            bad = 1 if uc(st) or deferred(st) else 0
            self.hit("f17 sel umc ext", e if e in UMC_EXT_ROWS else "other")
            if e not in UMC_EXT_ROWS:
                return NOT_FOUND
            descriptor, ed3_high = UMC_EXT_ROWS[e]
            if descriptor is None:
                ch = loc["channel"]
                self.hit("f17 sel umc channel", ch if ch <= 7 else "above 7")
                ed2 = UMC_CHANNEL_CODE[ch] if ch <= 7 else 0xFF
                self.buf[13] = (self.buf[13] | bad) & 0x0F
                self.buf[14] = ed2
                self.buf[15] = loc["socket"]
                return SUCCESS
            index = instance_index(ipid)
            self.hit("f17 sel umc instance", index)
            a = (bank["addr"] & 0x00FFFFFFFFFFFFFF) >> 32 & 0xF
            w = lowest_set_bit(a) if a else 0
            self.buf[13] |= bad
            self.buf[14] = ((index << 4) | (w >> 1)) & 0xFF
            self.buf[15] = (rep["socket"] | ed3_high) & 0xFF
            return SUCCESS
        row = F17_SEL_ROWS.get((hw, ty))
        if row is None:
            self.hit("f17 sel no row")
            return NOT_FOUND
        if not val(st):
            self.hit("f17 sel row without val")
            return NOT_FOUND
        ed3, rule, ext_test = row
        if not ext_test_passes(ext_test, ext(st)):
            return NOT_FOUND
        loc = ((rep["socket"] << 4) | rep["die"]) & 0xFF
        self.hit("f17 sel row %02x/%d" % (hw, ty), "syndv", syndv(st), "uc", uc(st))
        if rule == "uc":
            off = 2 if uc(st) else 1
        elif rule == "pie":
            i = info(synd)
            if syndv(st):
                off = 1 if i & 3 == 1 else 2
                ed3 |= (i & 0x1F) >> 2
            else:
                off = 2 if uc(st) else 1
        else:  # smu / mp5
            if syndv(st):
                off = 1 if (synd >> 24) & 7 == 2 else 2
            else:
                off = 2 if uc(st) else 1
        return self.sel(0xC0, off, loc, ed3)

    # -- default machine check

    def default_entry_row(self, rep, bank):
        """Which row an entry matches: None, or ('umc', ext) / ('df',)."""
        st = bank["status"]
        if st == 0:
            return None
        n = bank["number"]
        if n in (15, 16):
            if rep["die"] > 3:
                self.hit("default umc entry of a die above 3")
                return None
            e = ext(st)
            if e in UMC_EXT_ROWS:
                return ("umc", e)
            return ("umc-skip",)
        if n == 22 and val(st) and ext(st) == 2:
            return ("df",)
        return None

    def default_entries(self, rep):
        banks = rep["banks"] + [dict.fromkeys(BANK_FIELDS, 0)] * (23 - len(rep["banks"]))
        return banks

    def default_mca_desc(self, rep):
        for bank in self.default_entries(rep):
            row = self.default_entry_row(rep, bank)
            if row is None or row[0] == "umc-skip":
                continue
            self.hit("default desc", row)
            if row[0] == "umc":
                descriptor, _ = UMC_EXT_ROWS[row[1]]
                if descriptor is None:
                    cls = self.classify(bank["synd"])
                    return self.desc(ECC_EVENT_TYPE[cls], 0, 0, 0)
                return self.desc(*descriptor, 0)
            i = info(bank["synd"])
            loc = ((rep["socket"] << 4) | rep["die"]) & 0xFF
            return self.desc(0x90, 0x31 if i & 3 == 1 else 0x32, loc, (i & 0x1F) >> 2)
        return NOT_FOUND

    def default_mca_sel(self, rep):
        for bank in self.default_entries(rep):
            row = self.default_entry_row(rep, bank)
            if row is None:
                continue
            st = bank["status"]
            if row[0] == "umc-skip":
                # the frame goes in before ext is looked at
                self.frame()
                self.buf[10] = 0x0C
                self.buf[11] = 0x00
                continue
            self.hit("default sel", row, "entry", 2 * rep["die"] + bank["number"] - 15
                     if row[0] == "umc" else "-")
            if row[0] == "umc":
                e = row[1]
                off = 1 if uc(st) or deferred(st) else 0
                ed2 = UMC_BANK_CHANNEL[2 * rep["die"] + (bank["number"] - 15)]
                ed3 = rep["socket"] | UMC_EXT_ROWS[e][1]
                return self.sel(0x0C, off, ed2, ed3)
            i = info(bank["synd"])
            loc = ((rep["socket"] << 4) | rep["die"]) & 0xFF
            off = 1 if i & 3 == 1 else 2
            return self.sel(0xC0, off, loc, 0x30 | ((i & 0x1F) >> 2))
        return NOT_FOUND

    # -- the other kinds

    def builders(self, kind, rep):
        f17 = self.f17
        if kind == "mca":
            if f17:
                return self.f17_mca_desc, self.f17_mca_sel, 4
            return self.default_mca_desc, self.default_mca_sel, 4
        if kind == "oem40":
            return (lambda r: self.desc(0x09, 0x40 if f17 else 0x04, 0),
                    lambda r: NOT_FOUND, 3)
        if kind == "oem50":
            return (lambda r: self.desc(0x09, 0x50 if f17 else 0x05,
                                        (r["error_word"] >> 18) & 0xFF),
                    lambda r: NOT_FOUND, 3)
        if kind == "pcie":
            system = rep["severity"] in (0, 1)
            t = 0x0A if f17 and system else 0x09
            return (lambda r: self.desc(t, 0x06, 0),
                    lambda r: self.sel(0x13, 5 if system else 4, r["bus"],
                                       (r["device"] << 3) | r["function"]), 3)
        if kind == "memtest":
            if not f17:
                return None, None, 3
            return (lambda r: self.desc(0x90, 0xA0, 0),
                    self.memtest_sel, 3)
        if kind == "oem60":
            if not f17:
                return (lambda r: self.desc(0x09, 0x06, 0),
                        lambda r: NOT_FOUND, 3)
            return (lambda r: self.desc(0x90, 0x60, (r["flags"] >> 2) & 1),
                    self.oem60_sel, 3)
        raise AssertionError(kind)

    def memtest_sel(self, r):
        self.frame()
        self.buf[10] = 0x0C
        self.buf[11] = 0x00
        self.debug.append("Mem Test Error: Socket %x Channel %x DIMM %x\n"
                          % (r["socket"], r["channel"], r["dimm"]))
        self.buf[13] |= 4
        self.buf[14] = ((r["channel"] << 4) | r["dimm"]) & 0xFF
        self.buf[15] = r["socket"] & 0xFF
        return SUCCESS

    def oem60_sel(self, r):
        self.hit("oem60 flags bit 2", (r["flags"] >> 2) & 1)
        if not (r["flags"] >> 2) & 1:
            return INVALID_PARAMETER
        return self.sel(0xC0, 2 if r["severity"] == 1 else 1, r["error_id"], 0x60)

    # -- one report

    def report(self, kind, rep):
        """Runs one parsed report; returns (smbios bytes|None, sel bytes|None)."""
        self.debug = []
        if kind == "mca" and self.f17:
            banks = rep["banks"]
            idx = rep["bank_index"]
            if idx < rep["bank_count"]:
                rep["bank"] = banks[idx] if idx < len(banks) else dict.fromkeys(BANK_FIELDS, 0)
        self.hit(kind, "null record" if rep["null"] else "record")
        desc_b, sel_b, size = self.builders(kind, rep)
        smbios = sel = None
        if desc_b is not None and not rep["null"]:
            if desc_b(rep) == SUCCESS:
                smbios = bytes(self.buf[:size])
        if sel_b is not None and not rep["null"]:
            if sel_b(rep) == SUCCESS:
                sel = bytes(self.buf[:16])
        if sel is not None and smbios is None:
            self.hit("sel bytes 0-1 carried over from an earlier report")
        return smbios, sel

    def line(self, number, text):
        """The output object for one input line, or None for a skipped line."""
        stripped = text.strip(" \t\r\n")
        if not stripped or stripped.startswith("#"):
            return None
        try:
            kind, rep = parse_report(text, self.f17)
        except BadLine as e:
            self.hit("bad line")
            return {"line": number, "error": str(e)}
        smbios, sel = self.report(kind, rep)
        out = {"line": number, "kind": kind,
               "smbios": smbios.hex() if smbios is not None else None,
               "sel": sel.hex() if sel is not None else None}
        if self.trace:
            out["debug"] = list(self.debug)
        return out


def run(variant, ecc_nodes, lines, trace=False, hits=None):
    """Expected output objects for the lines; the model's hits go into hits."""
    m = Model(variant, ecc_nodes, trace)
    out = []
    for n, text in enumerate(lines, 1):
        o = m.line(n, text)
        if o is not None:
            out.append(o)
    if hits is not None:
        hits.update(variant + ": " + h for h in m.hits)
    return out
