#!/usr/bin/env python3
"""Fails when an analysis driver can see the session's own files.

A driver reaches the session only through the context its steps are handed
(shell/analysis_context.h). No file of a driver folder (its core/ aside,
which its own layer keeps apart) includes, directly or through the headers
it includes, the session object or the state a session part keeps for the
modules that own it. Each such chain of includes is printed, and the exit
status is then 1.

usage: driver_includes.py SOURCE_ROOT"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

DRIVER_FOLDERS = ('analyses', 'books', 'deconv', 'irregularity', 'pulsedetect', 'rhythm', 'sigresp')
SESSION_FILES = ('session/core/session.h', 'data/data_store_state.h')


def included(src, header):
    """The headers of src/ that a file includes, as names from src/."""
    path = os.path.join(src, header)
    names = []
    with open(path, errors='replace') as source:
        for line in source:
            match = INCLUDE.match(line)
            if not match:
                continue
            for base in (src, os.path.dirname(path)):
                target = os.path.join(base, match.group(1))
                if os.path.exists(target):
                    names.append(os.path.relpath(target, src))
                    break
    return names


def chain_to(src, start, targets):
    """The includes from start to one of the targets, or None (breadth first)."""
    came_from = {start: None}
    queue = [start]
    while queue:
        current = queue.pop(0)
        if current in targets:
            chain = []
            while current is not None:
                chain.append(current)
                current = came_from[current]
            return list(reversed(chain))
        for header in included(src, current):
            if header not in came_from:
                came_from[header] = current
                queue.append(header)
    return None


def print_chains(src, names, unseen_of):
    """Prints every chain of includes from one of the files named to a header
    unseen_of(name) forbids it; 1 when there was one, else 0."""
    failed = False
    for name in names:
        chain = chain_to(src, name, unseen_of(name))
        if chain:
            print(' -> '.join(chain))
            failed = True
    return 1 if failed else 0


def source_files(src, folders, into_core=True):
    """The .h and .cpp files of the folders, relative to src, in a fixed
    order; their core subfolders left out unless into_core."""
    for folder in folders:
        for directory, subfolders, files in os.walk(os.path.join(src, folder)):
            subfolders[:] = sorted(d for d in subfolders if into_core or d != 'core')
            for name in sorted(files):
                if name.endswith(('.h', '.cpp')):
                    yield os.path.relpath(os.path.join(directory, name), src)


def main():
    src = os.path.join(sys.argv[1], 'src')
    return print_chains(src, source_files(src, DRIVER_FOLDERS, into_core=False), lambda name: SESSION_FILES)


if __name__ == '__main__':
    sys.exit(main())
