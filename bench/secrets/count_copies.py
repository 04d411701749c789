#!/usr/bin/env python3
"""Counts the copies of each given text in the resident pages of one process.

Usage: count_copies.py PID TEXT... ; prints one JSON object {text: count}. Only pages that are
present in memory are read (from /proc/PID/pagemap), so the reserved but untouched gigabytes of
the web engine's heaps cost nothing.
"""
import json
import struct
import sys

PAGE = 4096
PRESENT = 1 << 63


def resident_runs(pagemap, start, end):
    """(address, length) of each run of present pages in [start, end)."""
    first = start // PAGE
    last = end // PAGE
    run_start = None
    batch = 8192
    for index in range(first, last, batch):
        count = min(batch, last - index)
        pagemap.seek(index * 8)
        raw = pagemap.read(count * 8)
        if raw.count(0) == len(raw):
            if run_start is not None:
                yield run_start, index * PAGE - run_start
                run_start = None
            continue
        for offset, (entry,) in enumerate(struct.iter_unpack('<Q', raw)):
            page = (index + offset) * PAGE
            if entry & PRESENT:
                if run_start is None:
                    run_start = page
            elif run_start is not None:
                yield run_start, page - run_start
                run_start = None
    if run_start is not None:
        yield run_start, last * PAGE - run_start


def main():
    pid = int(sys.argv[1])
    needles = [text.encode() for text in sys.argv[2:]]
    counts = {needle: 0 for needle in needles}
    with open(f'/proc/{pid}/maps') as maps, open(f'/proc/{pid}/pagemap', 'rb') as pagemap, \
            open(f'/proc/{pid}/mem', 'rb') as mem:
        for line in maps:
            fields = line.split()
            if not fields[1].startswith('r') or fields[-1] in ('[vvar]', '[vsyscall]'):
                continue
            start, end = (int(part, 16) for part in fields[0].split('-'))
            for address, length in resident_runs(pagemap, start, end):
                try:
                    mem.seek(address)
                    data = mem.read(length)
                except OSError:
                    continue
                for needle in needles:
                    counts[needle] += data.count(needle)
    print(json.dumps({needle.decode(): count for needle, count in counts.items()}))


if __name__ == '__main__':
    main()
