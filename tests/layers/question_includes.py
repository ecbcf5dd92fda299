#!/usr/bin/env python3
"""Fails when a lower layer can see how the user is asked.

The data, session, graphics, books and model folders word what they tell or
ask the user as records and hand them to the teller the program binds
(session/user_teller.h); the shell shows them. No file of these folders
includes, directly or through the headers it includes, the question module,
nor the dialogs' module, except the files that run a dialog of their own
(the hard-copy options of a graph export, the summary books' names). Each
such chain of includes is printed, and the exit status is then 1.

usage: question_includes.py SOURCE_ROOT"""
import os
import sys

from driver_includes import chain_to, source_files

LOWER_FOLDERS = ('data', 'session', 'graphics', 'books', 'model')
QUESTIONS = 'platform/questions.h'
DIALOGS = 'platform/dialogs.h'
OWN_DIALOG_FILES = ('graphics/graph_export.cpp', 'books/summary_books.cpp')


def main():
    src = os.path.join(sys.argv[1], 'src')
    failed = False
    for name in source_files(src, LOWER_FOLDERS):
        unseen = (QUESTIONS,) if name in OWN_DIALOG_FILES else (QUESTIONS, DIALOGS)
        chain = chain_to(src, name, unseen)
        if chain:
            print(' -> '.join(chain))
            failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
