#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Each seed is one case in the input format its target decodes (see the
comments at the top of each *_fuzzer.cpp). Regression inputs of findings are
kept beside the seeds under names starting with "regress-" and are not
written here:
  uart_mmio_path_fuzzer/regress-bar-in-config-window: a memory BAR inside the
    simulated ECAM window (the target now keeps BARs out of it).
  uart_io_path_fuzzer/regress-function-named-twice,
  uart_mmio_path_fuzzer/regress-function-named-twice: bridges whose secondary
    bus is their own, so that path entries name one function with different
    power registers (the target's check now accepts a write owed to any).
  uart_*_path_fuzzer/regress-secondary-bus-set-twice*: a later path entry that
    names an earlier bridge and sets its secondary bus again (the target now
    follows the bus numbers as the walk reads them).
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def u8(v): return struct.pack('<B', v & 0xFF)
def u16(v): return struct.pack('<H', v & 0xFFFF)
def u32(v): return struct.pack('<I', v & 0xFFFFFFFF)
def u64(v): return struct.pack('<Q', v & 0xFFFFFFFFFFFFFFFF)


def write(target, name, data):
    d = os.path.join(HERE, 'corpus', target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)


# --- hob_list_fuzzer ------------------------------------------------------
def heap_hob(handle=None, payload=b'', size=None, pool_kind=4, import_flag=None, signature=None,
             name_mode=0, length_mode=0, length=None):
    shape = (name_mode & 3) << 2
    if signature is not None: shape |= 0x10
    if size is not None: shape |= 0x40
    if import_flag is not None: shape |= 0x80
    out = u8(shape)
    if name_mode == 2: out += u8(3) + u8(0x40)
    if signature is not None: out += u32(signature)
    out += u8(1) if handle is None else u8(0) + u32(handle)
    out += u16(len(payload))
    if size is not None: out += u32(size)
    out += u8(pool_kind)
    if import_flag is not None: out += u8(import_flag)
    out += u16(0) + payload
    if length is not None: out += u8(0xC0) + u16(length)
    else: out += u8(length_mode)
    return out


def other_hob(type_, body=b'', length=None):
    out = u8(1) + u16(type_) + u8(len(body)) + body
    out += u8(0xC0) + u16(length) if length is not None else u8(0)
    return out


def hob_seeds():
    t = 'hob_list_fuzzer'
    debugger = bytes([0xCC, 0x99, 0x10, 0xDB]) + bytes(0x220)
    write(t, 'two-buffers', u8(0x11) + u8(0) + u8(1) + u32(5) +
          other_hob(0x0003, bytes(0x28)) +
          heap_hob(payload=debugger, pool_kind=8) +
          heap_hob(handle=5, payload=b'abcdefgh') +
          heap_hob(handle=5, payload=b'second') +
          heap_hob(handle=7, payload=b'x', name_mode=2))
    write(t, 'failed-allocation', u8(0x19) + u8(1) + u8(0) +
          heap_hob(handle=1, payload=b'one', pool_kind=8) +
          heap_hob(handle=2, payload=b'two', pool_kind=0))
    write(t, 'join', u8(0x13) + u8(0) + u8(1) + u32(0xA014) +
          u8(2) + u8(16) + u8(1) + u8(1) + u8(4) + u8(1) + u8(0) + u32(9) +
          heap_hob(payload=b'never imported'))
    write(t, 'no-list', u8(0x14) + u8(0) + u8(0))
    write(t, 'malformed', u8(0x15) + u8(0) + u8(2) + u32(0xA014) + u32(3) +
          heap_hob(handle=3, payload=b'short', size=0x1000) +
          heap_hob(handle=3, payload=b'flag2', import_flag=2) +
          heap_hob(handle=3, payload=b'badsig', signature=0x12345678) +
          heap_hob(handle=3, payload=b'size0', size=0) +
          heap_hob(handle=3, payload=b'cut', length_mode=0xE4) +
          heap_hob(handle=3, payload=b'odd', length_mode=0xB0) +
          other_hob(0x0002, bytes(8), length=0) +
          heap_hob(handle=3, payload=b'after the zero length'))


# --- error_log_entries_fuzzer ---------------------------------------------
def bank(hwid, mca_type, status_bits=0, ext=0, instance=0, synd=0, addr=0, bank_number=0):
    status = (1 << 63) | status_bits | ((ext & 0x3F) << 16)
    ipid = (mca_type << 48) | (hwid << 32) | instance
    return (u64(bank_number) + u64(status) + u64(addr) + bytes(16) + u64(ipid) + u64(synd) + bytes(24))


UC = 1 << 61
SYNDV = 1 << 53


def synd(syndrome_type, length=0, info=0):
    return (syndrome_type << 24) | (length << 18) | info


def f17m3_mca(banks, index, dimm=None, location=None, socket=0, die=0):
    record = bytes(8) + u8(socket) + u8(0) + u8(die) + bytes(5) + u8(len(banks)) + bytes(7) + b''.join(banks)
    extras = (1 if dimm is not None else 0) | (2 if location is not None else 0)
    out = u8(0) + u8(len(banks)) + record + u8(extras)
    if dimm is not None: out += u8(dimm)
    if location is not None: out += location
    return out + u8(index)


def default_mca(banks, socket=0, die=0):
    record = bytes(8) + u8(socket) + u8(0) + u8(die) + bytes(5) + b''.join(banks)
    record += bytes(0x740 - len(record))
    return u8(0) + record + u8(0) + u8(0)


def location(socket, channel): return bytes(8) + u8(socket) + u8(0) + u8(channel)


def entry_setup(f17m3=True, ecc=(), buses=None, debug=True, loggers=((1, 0), (2, 0))):
    setup = (1 if f17m3 else 0) | (2 if buses is not None else 0) | (4 if debug else 0)
    out = u8(setup)
    if not f17m3: out += u32(0x00870F10) + u32(0)
    out += u8(len(ecc)) + b''.join(u32(v) for v in ecc[:8])
    if buses is not None: out += bytes(buses)
    out += u8(len(loggers)) + b''.join(u8(serves) + u8(answer) for serves, answer in loggers)
    return out


def entries_seeds():
    t = 'error_log_entries_fuzzer'
    ecc_nodes = [0x200, 0, 0x80, 0x600, 0x680]
    umc = 0x96
    write(t, 'f17m3-umc-ecc', entry_setup(ecc=ecc_nodes) +
          f17m3_mca([bank(umc, 0, SYNDV, 0, 0x50000, synd(2, 8)), bank(umc, 0, UC | SYNDV, 0, 0x150000, synd(2, 2))],
                    1, dimm=2, location=location(1, 3)) +
          f17m3_mca([bank(umc, 0, SYNDV, 0, 0x50000, synd(2, 16))], 0, location=location(0, 9)) +
          f17m3_mca([bank(umc, 0, 0, 4, 0x50000, addr=0xC << 32)], 0, dimm=0, location=location(0, 1)) +
          f17m3_mca([bank(umc, 0, 0, 5)], 0) +
          f17m3_mca([bank(umc, 0, 0, 0)], 3))
    kinds = [bank(0x2E, 1, SYNDV, 2, synd=synd(0, info=0x15)), bank(0x2E, 1, UC, 2), bank(0x2E, 2, UC),
             bank(0x18, 0, 0, 0), bank(0x01, 1, SYNDV, synd=synd(3)), bank(0x01, 2), bank(0xFF, 1, UC),
             bank(0x05, 1), bank(0x46, 0), bank(0xB0, 0), bank(0xB0, 3, UC), bank(0xB0, 7)]
    write(t, 'f17m3-bank-kinds', entry_setup(ecc=[0x400], loggers=((3, 0), (2, 1))) +
          b''.join(f17m3_mca(kinds, i) for i in range(len(kinds))))
    write(t, 'default-banks', entry_setup(f17m3=False, ecc=[0x680, 0x480], buses=[0, 0x20, 0x40, 1, 2, 3, 4, 5]) +
          default_mca([bytes(80), bank(0, 0, SYNDV, 0, synd=synd(2, 4), bank_number=15),
                       bank(0, 0, UC, 0, bank_number=16)], die=1) +
          default_mca([bank(0, 0, SYNDV, 0, synd=synd(2, 4), bank_number=15)], die=5) +
          default_mca([bank(0, 0, 0, 0, bank_number=n) for n in range(0, 23)]))
    pcie_default = bytes(0x10) + u32(1) + bytes(0x5F - 0x14) + u8(2) + u8(3) + bytes(2) + u8(4)
    pcie_f17m3 = bytes(0x10) + u32(2) + bytes(0x67 - 0x14) + u8(1) + u8(0x1F) + bytes(2) + u8(0x80) + bytes(0x6C - 0x6C)
    memtest = bytes(0x68) + u16(1) + u16(5) + u16(1)
    oem60 = bytes(0x10) + u32(1) + bytes(0x48 - 0x14) + u32(4) + u8(0x21)
    oem50 = bytes(0x10) + u32(0x2A << 18)
    others = (u8(1) + u8(0) + u8(2) + oem50 + u8(4) + memtest + u8(8) + oem60 + u8(5) + u8(0) +
              u8(0x83) + u8(0x88) + u8(0x84))
    write(t, 'f17m3-other-kinds', entry_setup(loggers=((1, 2), (1, 0), (2, 3))) + u8(3) + pcie_f17m3 + others)
    write(t, 'default-other-kinds', entry_setup(f17m3=False, loggers=((3, 0),)) + u8(3) + pcie_default + others)
    write(t, 'no-loggers', entry_setup(debug=False, loggers=()) + f17m3_mca([bank(umc, 0, 0, 4)], 0) + u8(0x80) + u8(0))


# --- log_target_discovery_fuzzer ------------------------------------------
SUCCESS, NOT_FOUND, UNSUPPORTED, DEVICE_ERROR = 0, 1, 3, 4
SERVICES = ['LocateHandle', 'AllocatePool', 'HandleProtocol', 'FreePool', 'CreateEvent',
            'RegisterProtocolNotify', 'SignalEvent', 'InstallProtocolInterface', 'LocateProtocol']


def instance(answers, early=True, null=False, log_status=0x11, removed=False):
    mode = (1 if early else 0) | (6 if null else 0) | (8 if removed else 0)
    return u8(mode) + b''.join(u8(a) for a in answers) + u32(log_status)


def serves(t):
    return [NOT_FOUND] * t + [SUCCESS] + [NOT_FOUND] * (4 - t)


def discovery(instances, failures=(), debug=True):
    out = u8(1 if debug else 0) + u8(len(instances)) + b''.join(instances)
    out += u8(len(failures)) + b''.join(u8(SERVICES.index(s)) + u8(n - 1) + u8(st) for s, n, st in failures)
    return out


def discovery_seeds():
    t = 'log_target_discovery_fuzzer'
    none = [NOT_FOUND] * 5
    write(t, 'two-types', discovery([instance(serves(1)), instance(serves(0))]))
    write(t, 'later-installs', discovery([instance(serves(1)), instance(none, early=False),
                                          instance(serves(0), early=False), instance([NOT_FOUND, UNSUPPORTED] + [SUCCESS] * 3, early=False)]))
    write(t, 'eight', discovery([instance(serves(i % 5), early=i < 6, log_status=i) for i in range(8)]))
    write(t, 'null-and-none', discovery([instance(serves(0), null=True), instance(none), instance(serves(2)),
                                         instance([DEVICE_ERROR] * 5, early=False)]))
    write(t, 'failed-allocation', discovery([instance(serves(0)), instance(serves(1), early=False)],
                                            failures=[('AllocatePool', 1, 0)]))
    write(t, 'failed-second-locate', discovery([instance(serves(0)), instance(serves(1), early=False)],
                                               failures=[('LocateHandle', 2, 2), ('FreePool', 2, 0)]))
    write(t, 'failed-handle', discovery([instance(serves(0)), instance(serves(1)), instance(serves(0), early=False)],
                                        failures=[('HandleProtocol', 1, 0), ('HandleProtocol', 4, 1)]))
    write(t, 'failed-registration', discovery([instance(serves(1)), instance(serves(0), early=False)],
                                              failures=[('RegisterProtocolNotify', 1, 0)]))
    write(t, 'failed-event', discovery([instance(serves(1))], failures=[('CreateEvent', 1, 0), ('SignalEvent', 1, 0)]))
    write(t, 'empty', discovery([]))
    write(t, 'removed', discovery([instance(serves(0), removed=True), instance(serves(1)),
                                   instance(serves(0), early=False)]))


# --- debugger_port_fuzzer ---------------------------------------------------
def debugger_node(area_size=16, size_mode=0, fill=0, output=None, collect=None, signature=None, handle=None,
                  heap_signature=None, filter_mask=0x1234, size=None):
    shape = (1 if heap_signature is not None else 0) | (2 if handle is not None else 0) | \
            (4 if signature is not None else 0) | (8 if output is not None else 0) | \
            (0x10 if area_size >= 64 else 0) | (0x20 if fill > 0xFF else 0) | (0x40 if collect is not None else 0)
    out = u8(shape) + (u16(area_size) if area_size >= 64 else u8(area_size))
    if size is not None: out += u8(0xE0) + u16(size)
    else: out += u8(size_mode)
    if heap_signature is not None: out += u32(heap_signature)
    if handle is not None: out += u32(handle)
    if signature is not None: out += u32(signature)
    out += u16(fill) if fill > 0xFF else u8(fill)
    if output is not None: out += u8(output)
    if collect is not None: out += u8(collect)
    return out + u64(filter_mask)


def debugger(flags, nodes=(), ops=b'', dr2=None, dr3=0x5000, dr7=0):
    out = u8(flags | (0x20 if nodes else 0))
    if not flags & 1: out += u16(dr2 if dr2 is not None else 0)
    if flags & 2: out += u64(dr3)
    out += u32(dr7)
    if nodes: out += u8(len(nodes) - 1) + b''.join(nodes)
    return out + ops


def text_op(text, null=False, long=False):
    op = (3 if null else 0) | (4 if long else 0)
    return u8(op) + (u16(len(text)) if long else u8(len(text))) + text


def filter_op(initial=0x77): return u8(2) + u64(initial)


def debugger_seeds():
    t = 'debugger_port_fuzzer'
    ops = text_op(b'abc') + text_op(b'0123456789abcdefXYZ') + filter_op() + text_op(b'q') + text_op(b'') + \
        text_op(b'', null=True)
    write(t, 'collect', debugger(0x03, [debugger_node(area_size=4, fill=3)], ops))
    write(t, 'collect-armed', debugger(0x1F, [debugger_node(area_size=16, fill=0x300)], ops))
    write(t, 'direct', debugger(0x03, [debugger_node(collect=0)], ops))
    write(t, 'dropped', debugger(0x03, [debugger_node(output=0)], ops))
    write(t, 'no-dr3', debugger(0x01, [debugger_node()], ops))
    write(t, 'no-debugger', debugger(0x02, [debugger_node()], ops, dr2=0x1234))
    write(t, 'does-not-fit', debugger(0x03, [debugger_node(area_size=32, size_mode=0x81)], ops))
    write(t, 'tiny-buffer', debugger(0x03, [debugger_node(size=0x10), debugger_node(handle=0xA014)], ops))
    write(t, 'empty-area', debugger(0x03, [debugger_node(area_size=0)], ops))
    write(t, 'bad-signature', debugger(0x03, [debugger_node(signature=0xDB1099CD), debugger_node(heap_signature=0)], ops))
    write(t, 'big-area', debugger(0x03, [debugger_node(area_size=0x400, size_mode=0xC7)],
                                  text_op(bytes(range(256)) * 5, long=True) + text_op(b'tail')))


# --- uart_fuzzer, uart_io_path_fuzzer, uart_mmio_path_fuzzer -----------------
def uart_status(lsr=(), lsr_steady=0x60, msr=(), msr_steady=0x30):
    # A settle byte of 0xE0 and up takes the next byte as the status as it is.
    return (u8(len(lsr)) + bytes(lsr) + u8(0xE0) + u8(lsr_steady) + u8(len(msr)) + bytes(msr) + u8(0xE0) +
            u8(msr_steady))


def send(text, long=False): return u8(4 if long else 0) + (u16(len(text)) if long else u8(len(text))) + text
def send_null(n=5): return u8(1) + u8(n) + bytes(n)
def drain(): return u8(2) + u8(0)
def target_write(text): return u8(3) + u8(len(text)) + text


def bridge(dev, fn=0, pm=0, command=0, pm_state=3, secondary=None, subordinate=None, io=None, io_upper=None,
           mem=None):
    shape = (1 if secondary is not None else 0) | (2 if subordinate is not None else 0) | \
            (4 if io is not None else 0) | (8 if io_upper is not None else 0) | (0x10 if mem is not None else 0)
    out = u8(dev) + u8(fn) + u8(pm) + u8(shape)
    if secondary is not None: out += u8(secondary)
    if subordinate is not None: out += u8(subordinate)
    if io is not None: out += u8(io[0]) + u8(io[1])
    if io_upper is not None: out += u16(io_upper[0]) + u16(io_upper[1])
    if mem is not None: out += u16(mem[0]) + u16(mem[1])
    out += u16(command)
    if pm & 1: out += u16(pm_state)
    return out


def uart_function(dev, fn=0, pm=0, bars=(1, 0, 0, 0, 0, 0), command=0, pm_state=3):
    out = u8(dev) + u8(fn) + u8(pm)
    for b in bars:
        if isinstance(b, tuple): out += u8(2) + u32(b[1])
        else: out += u8(b)
    out += u16(command)
    if pm & 1: out += u16(pm_state)
    return out


def path(*entries): return u8(len(entries)) + b''.join(entries)


def uart_seeds():
    text40 = bytes(range(0x30, 0x58))
    ops = send(text40) + drain() + target_write(b'hello') + send(bytes(300), long=True)
    ops2 = send_null() + send(b'x')
    t = 'uart_fuzzer'
    write(t, 'ready', uart_status() + ops)
    write(t, 'null-text', uart_status() + ops2)
    write(t, 'slow-line', uart_status(lsr=[0, 0x20, 0x40, 0, 0x60, 0x40], lsr_steady=0x60) + ops)
    write(t, 'never-empty', uart_status(lsr_steady=0x20) + send(b'stuck'))
    for t, mmio in (('uart_io_path_fuzzer', False), ('uart_mmio_path_fuzzer', True)):
        empty_bar = 1
        write(t, 'bridge-and-uart', path(bridge(1, pm=0x41), uart_function(0, pm=0x41)) + uart_status() + ops)
        write(t, 'uart-only', path(uart_function(3, fn=2, bars=(0, 3, 0, 0, 0, 0))) + uart_status() + ops)
        write(t, 'two-bridges', path(bridge(1), bridge(2, secondary=5, subordinate=9, io=(0x11, 0x21), io_upper=(0, 0),
                                                      mem=(0x0000, 0x0100)),
                                     uart_function(0, bars=(0, 0, (2, 0x1000 if mmio else 0x1001), 0, 1, 0))) +
              uart_status() + ops)
        write(t, 'bad-bus', path(bridge(1, secondary=0), uart_function(0)) + uart_status() + ops)
        other_kind = (2, 0x2001) if mmio else (2, 0x2000)  # BARs of the kind not in use only
        write(t, 'no-bar', path(uart_function(4, bars=(other_kind,) * 6)) + uart_status() + ops)
        write(t, 'flow-control', path(uart_function(0, bars=(3, 0, 0, 0, 0, 0))) +
              uart_status(msr=[0x20, 0x20, 0x10, 0x00, 0x30, 0x20], msr_steady=0x30) + ops)
        write(t, 'empty-path', path() + uart_status() + ops)


if __name__ == '__main__':
    hob_seeds()
    entries_seeds()
    discovery_seeds()
    debugger_seeds()
    uart_seeds()
