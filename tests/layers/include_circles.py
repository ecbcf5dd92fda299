#!/usr/bin/env python3
"""Fails when the quoted #include lines of src/ and programs/ form a circle.

A module is a header with its source file (x.h and x.cpp); module a needs
module b when either file of a includes b.h. Folders need each other through
their modules. Every circle between modules, and every pair of folders that
need each other, is printed; the exit status is 1 when there is any."""
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def module_graph(root):
    needs = collections.defaultdict(set)
    for top in ('src', 'programs'):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(folder, name)
                module = os.path.splitext(os.path.relpath(path, root))[0]
                needs[module]
                with open(path, errors='replace') as source:
                    for line in source:
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        # "folder/x.h" from src/, or a name beside the file.
                        for base in (os.path.join(root, 'src'), folder):
                            target = os.path.join(base, match.group(1))
                            if os.path.exists(target):
                                needed = os.path.splitext(os.path.relpath(target, root))[0]
                                if needed != module:
                                    needs[module].add(needed)
                                break
    return needs


def circles(needs):
    """The strongly connected components of more than one module (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(needs[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(needs):
        if v not in index:
            visit(v)
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    needs = module_graph(root)
    faults = 0
    for component in circles(needs):
        faults += 1
        print('modules in a circle: ' + ', '.join(component))
        members = set(component)
        for a in component:
            for b in sorted(needs[a] & members):
                print(f'    {a} includes {b}.h')
    folders = collections.defaultdict(set)
    for a, targets in needs.items():
        for b in targets:
            if os.path.dirname(a) != os.path.dirname(b):
                folders[os.path.dirname(a)].add(os.path.dirname(b))
    for a in sorted(folders):
        for b in sorted(folders[a]):
            if a < b and a in folders[b]:
                faults += 1
                print(f'folders that need each other: {a} and {b}')
    if faults == 0:
        print(f'no circle among {len(needs)} modules')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
