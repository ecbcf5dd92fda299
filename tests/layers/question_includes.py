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

from driver_includes import print_chains, source_files

LOWER_FOLDERS = ('data', 'session', 'graphics', 'books', 'model')
QUESTIONS = 'platform/questions.h'
DIALOGS = 'platform/dialogs.h'
OWN_DIALOG_FILES = ('graphics/graph_export.cpp', 'books/summary_books.cpp')


def main():
    src = os.path.join(sys.argv[1], 'src')
    return print_chains(src, source_files(src, LOWER_FOLDERS),
                        lambda name: (QUESTIONS,) if name in OWN_DIALOG_FILES else (QUESTIONS, DIALOGS))


if __name__ == '__main__':
    sys.exit(main())
