#!/usr/bin/env python3
"""Fails when one of the executables given links a Qt library or loads one.

  links_no_qt.py <links file> <target>=<executable>...

The executables are those built on the cores alone: the pulse programs and
the core suites, which between them link every core library. Two records are
read: what each target links as CMake records it (the links file, one line
"<target>: <linked>..." a target, written by the build from the targets'
link properties), where a core that took in the platform, or Qt itself, even
without using it, shows; and the shared libraries the built executable loads
(ldd), where one that comes in through another library counts too. Every Qt
library found is printed with its target; the exit status is 1 when there is
any, or when a target is not in the links file or not built."""
import os
import subprocess
import sys

# The GUI kit: Qt's libraries, and the platform, the one library of ours that
# links them.
GUI_KIT = ('Qt6', 'libQt', 'tervalix_platform')


def recorded_links(path):
    """What each target links, from the links file."""
    links = {}
    with open(path) as f:
        for line in f:
            target, _, linked = line.partition(':')
            links[target.strip()] = linked.split()
    return links


def gui_kit(names):
    return [name for name in names if any(part in name for part in GUI_KIT)]


def loaded(executable):
    """The shared libraries ldd lists for the executable."""
    listing = subprocess.run(['ldd', executable], capture_output=True, text=True, check=True).stdout
    return [line.split()[0] for line in listing.splitlines() if line.strip()]


def main(links_file, executables):
    links = recorded_links(links_file)
    failed = False
    for argument in executables:
        target, _, executable = argument.partition('=')
        problems = []
        if target not in links:
            problems.append('not in ' + links_file)
        if not os.access(executable, os.X_OK):
            problems.append('not built: ' + executable)
        else:
            problems += ['loads ' + library for library in gui_kit(loaded(executable))]
        problems += ['links ' + library for library in gui_kit(links.get(target, []))]
        for problem in problems:
            print(f'{target}: {problem}')
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2:]))
