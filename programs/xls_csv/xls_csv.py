#!/usr/bin/python3
"""Workbook conversion for Tervalix's import converters.

Called with the name of an argument file (relative to the current folder)
that holds three lines: the result file, the workbook, the text file to
write. The first worksheet of the workbook is written to the text file as
comma-separated lines; the result file's first line is "OK" on success and
"ERROR: ..." otherwise. Called with "--check" it only tells, by its exit
code, whether the libraries that read workbooks are installed (without
importing them).

.xlsx and .xlsm workbooks are read with openpyxl, .xls workbooks with xlrd.
"""
import csv
import datetime
import sys


def read_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True, data_only=True)
    try:
        sheet = book.worksheets[0]
        return [list(row) for row in sheet.iter_rows(values_only=True)]
    finally:
        book.close()


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    rows = []
    for r in range(sheet.nrows):
        row = []
        for cell in sheet.row(r):
            if cell.ctype == xlrd.XL_CELL_DATE:
                row.append(xlrd.xldate.xldate_as_datetime(cell.value, book.datemode))
            elif cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                row.append(None)
            else:
                row.append(cell.value)
        rows.append(row)
    return rows


READERS = {".xlsx": read_xlsx, ".xlsm": read_xlsx, ".xls": read_xls}


def cell_text(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, float):
        return repr(int(value)) if value.is_integer() and abs(value) < 1e15 else repr(value)
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        return value.isoformat()
    return str(value)


def convert(workbook, text_file):
    lower = workbook.lower()
    extension = next((e for e in sorted(READERS, key=len, reverse=True) if lower.endswith(e)), None)
    if extension is None:
        raise ValueError("this kind of workbook cannot be read: " + workbook)
    rows = READERS[extension](workbook)
    while rows and all(v is None for v in rows[-1]):
        rows.pop()
    with open(text_file, "w", newline="", encoding="utf-8") as out:
        writer = csv.writer(out, lineterminator="\n")
        for row in rows:
            cells = [cell_text(v) for v in row]
            while cells and cells[-1] == "":
                cells.pop()
            writer.writerow(cells)


def main(arguments):
    if arguments == ["--check"]:
        # Found without importing them: importing loads numpy and lxml.
        from importlib.util import find_spec
        return 0 if find_spec("openpyxl") and find_spec("xlrd") else 1
    if len(arguments) != 1:
        sys.stderr.write("usage: xls_csv.py ARGUMENT_FILE | --check\n")
        return 2
    with open(arguments[0], encoding="utf-8", errors="replace") as f:
        lines = [line.rstrip("\r\n") for line in f]
    if len(lines) < 3:
        sys.stderr.write("the argument file needs three lines\n")
        return 2
    result_file, workbook, text_file = (line.strip() for line in lines[:3])
    try:
        convert(workbook, text_file)
        verdict = "OK"
    except Exception as error:  # every failure is reported through the result file
        verdict = "ERROR: " + str(error).replace("\n", " ")
    with open(result_file, "w", encoding="utf-8") as result:
        result.write(verdict + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
