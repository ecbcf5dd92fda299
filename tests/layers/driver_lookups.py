#!/usr/bin/env python3
"""Fails when an analysis folder finds the session for itself.

The drivers and the operations their reports call take the session handed:
the log, the boxes, the data store's view, the random generator and the
session's folders come from the analysis_context (shell/analysis_context.h)
or from the narrower thing a caller hands on (the generator). No file of an
analysis folder, its core/ included, calls the free operations that find the
thread's current session for what the context offers, nor looks the session
or one of its parts up. Each such call is printed with its file and line,
and the exit status is then 1.

usage: driver_lookups.py SOURCE_ROOT"""
import os
import re
import sys

from driver_includes import source_files

# The summary books are not among them: they still find the session for
# their boxes, the data store and the working folder.
ANALYSIS_FOLDERS = ('analyses', 'deconv', 'irregularity', 'pulsedetect', 'rhythm', 'sigresp')

# What the context offers in their place: log, log_file, box, boxes_asked,
# set_count, current_set, select_set, record, points, handle, put_parameters,
# random, folder, system_folder and fail.
LOOKUPS = (
    'WRITE_LOG_LINE', 'APPEND_FILE_TO_LOG',
    'message_box', 'message_boxes_asked',
    'DATA_SET_COUNT', 'CURRENT_DATA_SET', 'SELECT_DATA_SET', 'GET_DATA_SET_RECORD', 'GET_DATA_SET_POINTS',
    'DATA_SET_HANDLE', 'PUT_DATA_SET_PARAMETERS', 'PUT_DATA_SET_RECORD', 'PUT_DATA_SET_POINTS', 'PUT_DATA_SET',
    'program_generator', 'UNIFORM_RANDOM', 'uniform_random_float', 'seed_random', 'SEED_RANDOM_FROM_CLOCK',
    'save_random_state', 'restore_random_state',
    'WORKING_FOLDER', 'SYSTEM_FOLDER',
    'current_session', 'fail_step', 'end_run_after_failed_step',
)
CALL = re.compile(r'\b(' + '|'.join(LOOKUPS) + r')\s*\(|\b(session_part)\s*<')

# Comments and the texts of string and character literals, blanked with
# their line breaks kept, so that a word in them is no call.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def code_of(text):
    return NOT_CODE.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)


def lookups_in(path):
    """(line number, name) of every lookup the file makes."""
    with open(path, errors='replace') as source:
        code = code_of(source.read())
    found = []
    for number, line in enumerate(code.split('\n'), start=1):
        for match in CALL.finditer(line):
            found.append((number, match.group(1) or match.group(2)))
    return found


def main():
    src = os.path.join(sys.argv[1], 'src')
    failed = False
    for name in source_files(src, ANALYSIS_FOLDERS):
        for number, lookup in lookups_in(os.path.join(src, name)):
            print(f'{name}:{number}: {lookup}')
            failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
