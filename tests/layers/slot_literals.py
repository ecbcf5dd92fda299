#!/usr/bin/env python3
"""Fails when code outside src/data and src/model names a slot of a data set's
record by a literal number: ANSWER(3), INTEGER(4, slot), FIT_FLAG(2),
REAL(30 + c), COLUMN_TITLE[2] and the like.

The record's tables and their accessors are read from src/data/core/data_set.h:
every member function of data_set_record that takes an index and every
std::array member. An index is literal when it is a number, or a sum that
begins with one. The record module names its slots, the pulse model's view
names the model's parameters; comments and string literals are not code and
are skipped. Every literal is printed; the exit status is 1 when there is any."""
import os
import re
import sys

SCANNED = ('src', 'programs')
# The modules that own the record's layout and the pulse model's.
OWNERS = ('src/data', 'src/model')

LITERAL_INDEX = re.compile(r'\d+\s*(?:[-+]|$)')


def record_accessors(root):
    """The names of data_set_record's index accessors and of its tables."""
    with open(os.path.join(root, 'src', 'data', 'core', 'data_set.h')) as header:
        text = header.read()
    body = text[text.index('struct data_set_record {'):]
    body = body[:body.index('\n};')]
    functions = set(re.findall(r'\b(\w+)\s*\(\s*int\s+\w+', body))
    tables = set(re.findall(r'std::array<[^;]*>\s+(\w+)\s*[{;=]', body))
    return functions, tables


def code_only(text):
    """The text with comments and string and character literals blanked,
    line breaks kept so that line numbers stay."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                         re.S)
    return pattern.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)


def arguments(text, start, close):
    """The comma-separated arguments from text[start] up to the bracket that
    closes it, split at the outermost level."""
    depth, current, found = 0, '', []
    for ch in text[start:]:
        if ch in '([{':
            depth += 1
        elif ch in ')]}':
            if depth == 0:
                found.append(current)
                return found
            depth -= 1
        elif ch == ',' and depth == 0:
            found.append(current)
            current = ''
            continue
        current += ch
    return found


def literal_slots(path, functions, tables):
    with open(path, errors='replace') as source:
        text = code_only(source.read())
    names = '|'.join(sorted(functions | tables))
    call = re.compile(r'\b(' + names + r')\s*(\(|\[|\.at\s*\()')
    for match in call.finditer(text):
        name, opening = match.group(1), match.group(2)
        if (name in tables) == (opening == '('):
            continue  # a table called, or an accessor subscripted: not the record's
        if any(LITERAL_INDEX.match(argument.strip()) for argument in
               arguments(text, match.end(), ']' if opening == '[' else ')')):
            line = text.count('\n', 0, match.start()) + 1
            yield line, text[match.start():text.index('\n', match.start())].strip()


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    functions, tables = record_accessors(root)
    faults = 0
    for top in SCANNED:
        for folder, _, files in sorted(os.walk(os.path.join(root, top))):
            relative = os.path.relpath(folder, root)
            if any(relative == owner or relative.startswith(owner + os.sep) for owner in OWNERS):
                continue
            for name in sorted(files):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(folder, name)
                for line, code in literal_slots(path, functions, tables):
                    faults += 1
                    print(f'{os.path.relpath(path, root)}:{line}: a literal slot index: {code}')
    if faults == 0:
        print('no literal slot index outside ' + ' and '.join(OWNERS))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
