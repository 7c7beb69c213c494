#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Each seed is one case in the input format its target decodes (see the
comments at the top of each *_fuzzer.cpp). Regression inputs of findings are
kept beside the seeds under names starting with "regress-" and are not
written here.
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


if __name__ == '__main__':
    hob_seeds()
