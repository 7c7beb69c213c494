"""Seeded generator of elogsim input: random reports of every kind and bad lines.

The same seed always gives the same lines.  Values are drawn so that the
interesting rows and edges come up often: every MCA bank kind of both
layouts, each state bit alone and together, syndrome types and lengths that
do or do not allow an ECC classification, symbols on both sides of every
mask boundary, bank counts and indices around their limits, NULL records,
NULL locations and DIMM selectors, channels above 7, dies above 3, OEM-60
flags with and without bit 2, numbers written as JSON integers, decimal
text and hex text, and bad lines of every class.
"""

import json
import random
import sys

UMC_INSTANCES = [0x00050F00, 0x00150F00, 0x00250F00, 0x00350F00,
                 0x00450F00, 0x00550F00, 0x00650F00, 0x00750F00]

# (HardwareID, McaType) pairs: every row of the f17m3 SEL table, the
# memory controller with several types, and neighbours that have no row.
F17_KINDS = [(0x96, 0), (0x96, 1), (0x96, 0x1234), (0x2E, 1), (0x2E, 2),
             (0x18, 0), (0x01, 1), (0x01, 2), (0xFF, 1), (0x05, 1),
             (0x46, 0), (0xB0, 0), (0xB0, 1), (0xB0, 2), (0xB0, 3),
             (0xB0, 5), (0xB0, 6), (0xB0, 7)]
F17_NEIGHBOURS = [(0xB0, 4), (0x2E, 0), (0x2E, 3), (0x18, 1), (0x01, 0),
                  (0x01, 3), (0xFF, 0), (0x05, 0), (0x46, 1), (0x00, 0),
                  (0x196, 0), (0xFFF, 1)]

DEFAULT_NUMBERS = [15, 16, 22, 15, 16, 22, 0, 3, 14, 17, 21, 23, 0xFF,
                   15 | 1 << 32, 22 | 1 << 40, 16 | 1 << 63]


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)

    def chance(self, p):
        return self.r.random() < p

    def pick(self, seq):
        return self.r.choice(seq)

    # -- numbers written in the three accepted forms

    def num(self, v):
        c = self.r.random()
        if c < 0.55:
            return v
        if c < 0.75:
            return str(v)
        if c < 0.9:
            return "0x%x" % v
        if c < 0.95:
            return "0x%X" % v
        return "0x" + "0" * self.r.randint(1, 3) + "%x" % v

    def width_value(self, bits):
        c = self.r.random()
        top = (1 << bits) - 1
        if c < 0.15:
            return 0
        if c < 0.3:
            return top
        if c < 0.45:
            return self.r.randint(0, 7)
        if c < 0.6:
            return 1 << self.r.randrange(bits)
        return self.r.randint(0, top)

    # -- machine-check pieces

    def status(self, exts=None):
        v = 0
        if self.chance(0.85):
            v |= 1 << 63
        for b in (61, 53, 44):
            if self.chance(0.5):
                v |= 1 << b
        if exts and self.chance(0.8):
            e = self.pick(exts)
        else:
            e = self.pick([0, 0, 1, 2, 2, 3, 4, 4, 5, 5, 6, 0x3F, self.r.randrange(64)])
        v |= e << 16
        if self.chance(0.3):
            v |= self.r.getrandbits(64) & ~((1 << 63) | (1 << 61) | (1 << 53) | (1 << 44) | (0x3F << 16))
        return v

    def synd(self):
        styp = self.pick([2, 2, 2, 2, 0, 1, 3, 7])
        slen = self.pick([0, 1, 1, 8, 0x3F, self.r.randrange(64)])
        symbol = self.pick([0, 2, 4, 6, 8, 0xE, 0x10, 0x12, 0x14, 0x16, 0x1E, 0x20, 0x22,
                            0x3E, self.r.randrange(32) * 2])
        # bits 13:9 carry symbol bits 5:1; bit 8 is not part of the symbol
        info = (symbol << 8) | (self.r.getrandbits(1) << 8) | self.r.getrandbits(8)
        if self.chance(0.3):
            info |= self.r.getrandbits(18) & ~0x3F00
        lo = (info & 0x3FFFF) | slen << 18 | styp << 24
        if self.chance(0.2):
            lo |= self.r.getrandbits(5) << 27
        c = self.r.random()
        if c < 0.2:
            hi = 0
        elif c < 0.6:
            hi = 1 << self.r.randrange(32)
        elif c < 0.8:
            hi = (1 << self.r.randrange(32)) | (1 << self.r.randrange(32))
        else:
            hi = self.r.getrandbits(32)
        return hi << 32 | lo

    def f17_ipid(self, hw=None, ty=None):
        if hw is None:
            hw, ty = self.pick(F17_KINDS * 3 + F17_NEIGHBOURS)
        if hw == 0x96:
            inst = self.pick(UMC_INSTANCES + [0x00850F00, 0x0000FFFF, self.r.getrandbits(32)])
        elif hw == 0x18:
            inst = self.pick([0x13B17000, 0x13E17000, self.r.getrandbits(32)])
        elif hw == 0x46:
            inst = self.pick([0x115C0000, 0x118C0000, self.r.getrandbits(32)])
        else:
            inst = self.pick([0, self.r.getrandbits(32)])
        noise = self.r.getrandbits(4) << 44 if self.chance(0.2) else 0
        return ty << 48 | noise | hw << 32 | inst

    def addr(self):
        a = self.r.randrange(16) << 32
        if self.chance(0.5):
            a |= self.r.getrandbits(32)
        if self.chance(0.3):
            a |= self.r.getrandbits(8) << 56 | self.r.getrandbits(20) << 36
        return a

    # the ext values that decide something for a bank kind
    EXTS = {0x96: [0, 0, 4, 5, 1, 3], 0x2E: [2, 2, 2, 3], 0x18: [0, 1, 2]}

    def bank(self, f17, directed=False):
        """One bank entry; directed banks are drawn from the kinds and states
        that have rows (f17m3: an IPID of a row, default: bank 15, 16 or 22)."""
        if f17:
            hw, ty = self.pick(F17_KINDS * 4 + F17_NEIGHBOURS) if directed else (None, None)
            exts = self.EXTS.get(hw) if directed else None
            number = self.r.getrandbits(64)
            ipid = self.f17_ipid(hw, ty)
        else:
            number = self.pick([15, 16, 22, 22] if directed else DEFAULT_NUMBERS)
            exts = {15: [0, 4, 5, 3], 16: [0, 4, 5, 1], 22: [2, 2, 1]}.get(number)
            ipid = self.r.getrandbits(64)
        values = {"number": number, "status": self.status(exts), "addr": self.addr(),
                  "ipid": ipid, "synd": self.synd()}
        b = {}
        for k, v in values.items():
            if k == "number" and f17 and self.chance(0.7):
                continue
            if self.chance(0.04):
                continue          # a field left out is 0
            b[k] = self.num(v)
        return b

    def location(self):
        c = self.r.random()
        if c < 0.1:
            return None
        if c < 0.15:
            return {}
        loc = {}
        if self.chance(0.9):
            loc["socket"] = self.num(self.pick([0, 1, 2, 3, 0x12, 0xFF, self.r.randrange(256)]))
        if self.chance(0.9):
            loc["channel"] = self.num(self.pick([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x7F, 0xFF]))
        return loc

    def mca(self, f17):
        o = {"kind": "mca"}
        o["socket"] = self.num(self.pick([0, 1, 2, 0x12, 0x0F, 0xFF, self.r.randrange(256)]))
        if f17:
            o["die"] = self.num(self.pick([0, 1, 2, 3, 3, 4, 7, 0x0F, 0xFF, self.r.randrange(256)]))
            n = self.pick([0, 1, 1, 1, 1, 1, 2, 2, 3, 5, 8])
            c = self.r.random()
            if c < 0.6:
                count = None
            elif c < 0.9:
                count = n + self.r.randint(0, 3)
            else:
                count = self.pick([n, 255])
            limit = n if count is None else count
            if n and self.chance(0.75):
                idx = self.r.randrange(n)
            elif limit and self.chance(0.6):
                idx = self.r.randrange(limit)
            else:
                idx = self.pick([limit, limit + 1, 255])
            idx = min(idx, 255)
            banks = [self.bank(True, directed=(i == idx) or self.chance(0.3)) for i in range(n)]
            o["banks"] = banks
            if count is not None:
                o["bank_count"] = self.num(min(count, 255))
            if idx != 0 or self.chance(0.3):
                o["bank_index"] = self.num(idx)
        else:
            o["die"] = self.num(self.pick([0, 1, 2, 3] * 3 + [4, 7, 0xFF]))
            n = self.pick([0, 1, 2, 3, 5, 10, 23, 23, 23])
            banks = []
            for _ in range(n):
                c = self.r.random()
                if c < 0.5:
                    b = self.bank(False)
                    b["status"] = 0   # an entry that holds no error
                elif c < 0.75:
                    b = self.bank(False)
                else:
                    b = self.bank(False, directed=True)
                banks.append(b)
            o["banks"] = banks
            if self.chance(0.1):
                o["bank_count"] = self.num(self.r.randrange(256))
            if self.chance(0.1):
                o["bank_index"] = self.num(self.r.randrange(256))
        if self.chance(0.9):
            o["location"] = self.location()
        c = self.r.random()
        if c < 0.1:
            o["dimm"] = None
        elif c < 0.85:
            o["dimm"] = self.num(self.pick([0, 1, 2, 3, 0xFF]))
        return o

    # -- the other kinds

    def pcie(self):
        o = {"kind": "pcie"}
        for k, bits in (("severity", 32), ("bus", 8), ("device", 8), ("function", 8)):
            if self.chance(0.92):
                if k == "severity":
                    v = self.pick([0, 1, 2, 3, 7, 0xFFFFFFFF, self.width_value(32)])
                else:
                    v = self.width_value(bits)
                o[k] = self.num(v)
        return o

    def memtest(self):
        o = {"kind": "memtest"}
        for k in ("socket", "channel", "dimm"):
            if self.chance(0.92):
                o[k] = self.num(self.pick([0, 1, 5, 0xF, 0x10, 0xFF, 0x100, 0xFFFF,
                                           self.width_value(16)]))
        return o

    def oem50(self):
        o = {"kind": "oem50"}
        if self.chance(0.92):
            o["error_word"] = self.num(self.pick([0, 0x00FC0000, 0xFFFFFFFF, 0x03FC0000,
                                                  0x00040000, self.width_value(32)]))
        return o

    def oem60(self):
        o = {"kind": "oem60"}
        if self.chance(0.92):
            o["severity"] = self.num(self.pick([0, 1, 1, 2, 0xFFFFFFFF, self.width_value(32)]))
        if self.chance(0.92):
            o["flags"] = self.num(self.pick([0, 3, 4, 4, 7, 0xFFFFFFFB, 0xFFFFFFFF,
                                             self.width_value(32)]))
        if self.chance(0.92):
            o["error_id"] = self.num(self.width_value(8))
        return o

    def report(self, f17):
        kind = self.pick(["mca"] * 6 + ["pcie", "pcie", "memtest", "memtest",
                                        "oem40", "oem50", "oem60", "oem60"])
        if kind == "mca":
            o = self.mca(f17)
        elif kind == "pcie":
            o = self.pcie()
        elif kind == "memtest":
            o = self.memtest()
        elif kind == "oem40":
            o = {"kind": "oem40"}
        elif kind == "oem50":
            o = self.oem50()
        else:
            o = self.oem60()
        if self.chance(0.06):
            o["null"] = True
        elif self.chance(0.04):
            o["null"] = False
        return o

    # -- bad lines

    WIDTHS = {"socket": 8, "die": 8, "bank_count": 8, "bank_index": 8, "dimm": 8,
              "severity": 32, "bus": 8, "device": 8, "function": 8,
              "error_word": 32, "flags": 32, "error_id": 8}

    def bad_value(self, bits):
        return self.pick([
            -1, 1.5, 1.0, 1e3, True, False, None, "", "0x", "12a", "-1", " 1",
            "1 ", "0X10", "+1", "0x1g", "1.0", [], {}, [1],
            1 << bits, str(1 << bits), "0x%x" % (1 << bits),
            (1 << bits) + self.r.randrange(1000),
        ])

    def mutated(self, f17):
        """A good line with a few characters deleted, doubled or replaced:
        mostly bad JSON, sometimes a different good report."""
        text = list(json.dumps(self.report(f17), separators=(",", ":")))
        for _ in range(self.r.randint(1, 3)):
            i = self.r.randrange(len(text))
            c = self.r.randrange(3)
            if c == 0 and len(text) > 1:
                del text[i]
            elif c == 1:
                text.insert(i, text[i])
            else:
                text[i] = self.pick('{}[]:,"0123456789aefx-+. \\ntul')
        return "".join(text)

    def bad(self, f17):
        c = self.r.randrange(14)
        if c == 13:
            return self.mutated(f17)
        if c == 0:
            return self.pick(['not json', '{', '{"kind":"pcie"', '[]', '[{"kind":"oem40"}]',
                              '"mca"', '42', 'null', 'true', '{"kind":"oem40"} x',
                              '{"kind":"oem40",}', "{'kind':'oem40'}", '{"kind":NaN}',
                              '{"kind":"pcie","bus":Infinity}', '{"kind":"pcie","bus":01}',
                              '{"kind":"oem40"}\0', '{"kind":"oem40"}\0garbage',
                              '{"kind":"pcie","bus":1\0}', '\0', '{"kind":"oem50"\0}'])
        if c == 1:
            return json.dumps(self.pick([{}, {"kind": "MCA"}, {"kind": "nmi"}, {"kind": ""},
                                         {"kind": 1}, {"kind": None}, {"kind": ["mca"]},
                                         {"bus": 1}]))
        if c == 2:
            o = self.report(f17)
            o[self.pick(["bogus", "Kind", "bank", "error", "line", "smbios",
                         "channel" if o["kind"] != "memtest" else "bus"])] = 0
            return json.dumps(o)
        if c == 3:
            o = self.report(f17)
            keys = [k for k in o if k in self.WIDTHS]
            if not keys:
                o = self.pcie()
                keys = ["bus"]
                o["bus"] = 0
            k = self.pick(keys)
            o[k] = self.bad_value(self.WIDTHS[k])
            return json.dumps(o)
        if c == 4:
            o = self.mca(f17)
            if not o["banks"]:
                o["banks"] = [self.bank(f17)]
            b = self.pick(o["banks"])
            k = self.pick(["status", "ipid", "synd", "addr", "number"])
            b[k] = self.pick([-1, 1.5, True, None, "0x", "x1", 1 << 64, str(1 << 64),
                              "0x1" + "0" * 16, [], "18446744073709551616"])
            return json.dumps(o)
        if c == 5:
            o = self.mca(f17)
            if not o["banks"]:
                o["banks"] = [self.bank(f17)]
            self.pick(o["banks"])["extra"] = 1
            return json.dumps(o)
        if c == 6:
            o = self.mca(f17)
            o["banks"] = self.pick([{}, 1, "[]", None, [1], [None], [[]]])
            return json.dumps(o)
        if c == 7:
            o = self.mca(f17)
            o["location"] = self.pick([1, [], "x", {"socket": 256}, {"channel": -1},
                                       {"slot": 0}, {"socket": None}])
            return json.dumps(o)
        if c == 8:
            o = self.mca(f17)
            o["dimm"] = self.pick([256, -1, "x", [], {}, 1.5, True])
            return json.dumps(o)
        if c == 9:
            o = self.report(f17)
            o["null"] = self.pick([1, 0, "true", None, [], "false"])
            return json.dumps(o)
        if c == 10:
            # more banks than the layout holds
            o = self.mca(f17)
            if f17:
                n = self.r.randint(1, 6)
                o["banks"] = [self.bank(True) for _ in range(n)]
                o["bank_count"] = self.num(self.r.randrange(n))
            else:
                o["banks"] = [self.bank(False) for _ in range(self.r.randint(24, 30))]
            return json.dumps(o)
        if c == 11:
            o = self.pick([{"kind": "oem40", "error_word": 1}, {"kind": "oem50", "flags": 4},
                           {"kind": "pcie", "socket": 1}, {"kind": "memtest", "bus": 1},
                           {"kind": "oem60", "banks": []}, {"kind": "mca", "severity": 1},
                           {"kind": "mca", "error_id": 1}])
            return json.dumps(o)
        # a field of the right name nested at the wrong level
        o = self.report(f17)
        o[self.pick(["location", "banks", "dimm", "bank_count"] if o["kind"] != "mca"
                     else ["number", "status", "ipid"])] = 1
        return json.dumps(o)

    def odd(self, f17):
        """Unusual spellings of good and bad lines."""
        c = self.r.randrange(10)
        if c == 0:
            # escapes in names and values are plain JSON
            return self.pick(['{"kind":"\\u006dca","banks":[]}',
                              '{"kind":"pcie","\\u0062us":"0x12","device":3}',
                              '{"kind":"oem5\\u0030","error_word":"4294967295"}',
                              '{"kind":"mc\\u00e4"}', '{"kind":"pcie","b\\u00fcs":1}'])
        if c == 1:
            # the widest values in every spelling
            v = self.pick([(1 << 64) - 1, (1 << 64) - 2, 1 << 63])
            spelled = self.pick([v, str(v), "0x%x" % v, "0x%016X" % v, "0" * 5 + str(v),
                                 "0x" + "0" * 8 + "%x" % v])
            o = self.mca(f17)
            o["banks"] = [self.bank(f17, directed=True)]
            o["banks"][0][self.pick(["status", "synd", "ipid", "addr", "number"])] = spelled
            o.pop("bank_count", None)
            o.pop("bank_index", None)
            return json.dumps(o)
        if c == 2:
            # the widest narrow values, and one past them
            k, bits = self.pick([("bus", 8), ("severity", 32), ("device", 8), ("function", 8)])
            v = (1 << bits) - self.pick([1, 0])
            o = self.pcie()
            o[k] = self.pick([v, str(v), "0x%x" % v, "000" + str(v)])
            return json.dumps(o)
        if c == 3:
            o = self.memtest()
            k = self.pick(["socket", "channel", "dimm"])
            o[k] = self.pick([0xFFFF, 0x10000, "0xffff", "0x10000", "65535", "65536"])
            return json.dumps(o)
        if c == 4 and f17:
            # as many banks as the u8 count holds, and one more
            n = self.pick([255, 256])
            o = {"kind": "mca", "banks": [{}] * n, "bank_index": self.pick([0, 254, 255])}
            o["banks"][-1] = self.bank(True, directed=True)
            return json.dumps(o, separators=(",", ":"))
        if c == 5:
            # the last entries of the default layout, and one too many
            n = self.pick([22, 23, 24])
            banks = [{"number": 3, "status": 1}] * (n - 1) + [self.bank(False, directed=True)]
            return json.dumps({"kind": "mca", "socket": 1, "die": self.r.randrange(5), "banks": banks})
        if c == 6:
            return self.pick(['{"kind":"pcie","bus":1E2}', '{"kind":"pcie","bus":1.0}',
                              '{"kind":"pcie","bus":0.5}', '{"kind":"pcie","bus":12e-1}',
                              '{"kind":"oem60","flags":4e0}', '{"kind":"pcie","bus":1}',
                              '{"kind":"pcie","bus":18446744073709551616}',
                              '{"kind":"mca","banks":[{"status":18446744073709551615}]}',
                              '{"kind":"mca","banks":[{"status":18446744073709551616}]}',
                              '{"kind":"mca","banks":[{"status":99999999999999999999999}]}'])
        if c == 7:
            # a location or DIMM given as null or empty
            o = self.mca(f17)
            o["location"] = self.pick([None, {}, {"socket": 3}, {"channel": 9}])
            o["dimm"] = self.pick([None, 0, 2, 255])
            return json.dumps(o)
        if c == 8:
            return json.dumps({"kind": self.pick(["mca", "pcie", "memtest", "oem40", "oem50",
                                                  "oem60"]), "null": self.pick([True, False])})
        # whitespace around and inside the object
        return " \t{ \"kind\" :\t\"oem60\" , \"flags\" : 4 ,\"error_id\":\"0x7f\" } "

    # -- lines

    def text(self, obj):
        c = self.r.random()
        if c < 0.85:
            return json.dumps(obj, separators=(",", ":"))
        if c < 0.95:
            return json.dumps(obj, indent=None)
        return "  " + json.dumps(obj) + "\t "

    def line(self, f17):
        c = self.r.random()
        if c < 0.03:
            return self.pick(["", "   ", "\t", "# a comment", "   # indented comment",
                              "#{\"kind\":\"oem40\"}"])
        if c < 0.12:
            return self.bad(f17)
        if c < 0.14:
            return self.odd(f17)
        return self.text(self.report(f17))

    def lines(self, f17, count):
        first = []
        if f17:
            # a SEL record before any descriptor: its bytes 0-1 are the buffer's load-time zeros
            first = ['{"kind":"mca","socket":1,"die":2,"banks":[{"status":"0xA000000000000000",'
                     '"ipid":"0x000200B000000000"}]}']
        return first + [self.line(f17) for _ in range(count - len(first))]


# The settings the differential test and the round trip run elogsim under:
# (variant, --ecc-nodes argument or None for the tool's default, node
# values the machine then has, --trace)
SETTINGS = [
    ("default", None, [0x480], False),
    ("f17m3", None, [0x480], True),
    ("default", "none", [], True),
    ("f17m3", "none", [], False),
    ("f17m3", "0x680", [0x680], True),
    ("default", "0x680", [0x680], False),
    ("f17m3", "0x400", [0x400], False),
    ("default", "1536", [0x600], False),
    ("f17m3", "0x200,0x480", [0x200, 0x480], True),
    ("default", "0,0x400", [0, 0x400], False),
    ("f17m3", "0x80", [0x80], False),
    ("f17m3", "0x200", [0x200], False),
    # a ninth node is never looked at, even when the first eight decide nothing
    ("default", "0,0,0,0,0,0,0,0,0x400", [0] * 8 + [0x400], False),
    ("f17m3", "0x200,0,0,0,0,0,0,0,0x400", [0x200] + [0] * 7 + [0x400], True),
    ("f17m3", "0,0,0,0,0,0,0,0x600,0x400", [0] * 7 + [0x600, 0x400], False),
]


def random_settings(seed, count=4):
    """Further settings with node lists drawn from the seed: any mix of the
    ECC control bits that the classification reads, up to ten nodes."""
    r = random.Random(seed)
    out = []
    for i in range(count):
        nodes = [r.choice([0, 0x80, 0x200, 0x280, 0x400, 0x480, 0x600, 0x680,
                           r.getrandbits(32)]) for _ in range(r.randint(1, 10))]
        spelled = ",".join(r.choice(["%d", "0x%x", "0x%X"]) % v for v in nodes)
        out.append((r.choice(["default", "f17m3"]), spelled, nodes, r.random() < 0.5))
    return out


def main(argv):
    import argparse
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--variant", choices=["default", "f17m3"], default="default")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--count", type=int, default=100)
    a = p.parse_args(argv)
    for line in Gen(a.seed).lines(a.variant == "f17m3", a.count):
        print(line)


if __name__ == "__main__":
    main(sys.argv[1:])
