#!/usr/bin/python3
"""Workbook conversion for Tervalix's import converters.

Called with the name of an argument file (relative to the current folder)
that holds three lines: the result file, the workbook, the text file to
write; a fourth line may give the most bytes of text the conversion may
write (MAX_TEXT_BYTES when it is missing). The argument file's lines end at
a line feed alone (a carriage return before it is dropped): a carriage
return inside a line is part of it, never a line end. The first worksheet of
the workbook is written to the text file as comma-separated lines; the
result file's first line is "OK" on success and "ERROR: ..." otherwise, and a
line "sheet: <name>" names the sheet read. The result and text files are
created here, each as a new file: a name that some file (or link) already
has is refused, and no file is ever removed but the text file this
conversion created. Called with "--check" it only tells, by its exit code,
whether the libraries that read workbooks are installed (without importing
them).

A Boolean cell is written as TRUE or FALSE and an error cell as its error
("#DIV/0!"), so that the program's reader refuses either where it wants a
number, naming the cell; a date is written as ISO text.

.xlsx and .xlsm workbooks are read here as streams of XML, with openpyxl's
date formats; .xls workbooks are read with xlrd. Only the cells that hold a
value are kept, whatever size a sheet declares, and the rows are written as
they are read. A workbook past the limits below is refused with a message
that names the limit (and the sheet, or the workbook); a refused
conversion leaves no text file.
"""
import csv
import datetime
import io
import os
import posixpath
import sys
import zipfile
from xml.etree.ElementTree import iterparse

# The most rows and columns a sheet may fill: a value beyond them refuses
# the workbook, naming the sheet.
MAX_ROWS = 200000
MAX_COLUMNS = 256
# What the parts of an .xlsx workbook may expand to together, and how many
# times its packed size a part of more than a megabyte may expand to: the
# sheets that programs write expand 5- to 20-fold, an archive made to
# exhaust memory up to a thousandfold. Both are checked before anything is
# read, from the sizes the archive declares (a part is never read past its
# declared size).
MAX_EXPANDED_BYTES = 64 << 20
MAX_EXPANSION = 100
LARGE_PART_BYTES = 1 << 20
# The most text a conversion writes, as much as a read of a data file takes
# in: a few cells that name one long shared string would otherwise write it
# again for each cell. Counted while the rows are written.
MAX_TEXT_BYTES = 32 << 20


def local_name(tag):
    return tag.rpartition("}")[2]


def elements(archive, part):
    """The ("start" or "end", local tag, element) events of a part. Each
    element is dropped from its parent once it has ended, so that a part is
    never held whole, however many elements it has."""
    with archive.open(part) as source:
        open_elements = []
        for event, element in iterparse(source, events=("start", "end")):
            tag = local_name(element.tag)
            if event == "start":
                open_elements.append(element)
                yield event, tag, element
            else:
                open_elements.pop()
                yield event, tag, element
                if open_elements:
                    del open_elements[-1][:]


def ended(archive, part, wanted):
    """The elements of the wanted tags of a part, each when it has ended."""
    for event, tag, element in elements(archive, part):
        if event == "end" and tag in wanted:
            yield tag, element


def has_part(archive, name):
    try:
        archive.getinfo(name)
        return True
    except KeyError:
        return False


def check_expansion(archive):
    total = 0
    for part in archive.infolist():
        total += part.file_size
        if part.file_size > LARGE_PART_BYTES and part.file_size > MAX_EXPANSION * max(part.compress_size, 1):
            raise ValueError("the workbook's part %r expands more than %d-fold" % (part.filename[:60], MAX_EXPANSION))
    if total > MAX_EXPANDED_BYTES:
        raise ValueError("the workbook's parts expand to more than %d bytes" % MAX_EXPANDED_BYTES)


def relationships(archive, part):
    """The (id, type's last word, target part) of each relationship of a part."""
    folder, name = posixpath.split(part)
    rels = posixpath.join(folder, "_rels", name + ".rels")
    if not has_part(archive, rels):
        return []
    found = []
    for _, element in ended(archive, rels, {"Relationship"}):
        if element.get("TargetMode") == "External":
            continue
        target = element.get("Target", "")
        target = posixpath.normpath(target[1:] if target.startswith("/") else posixpath.join(folder, target))
        found.append((element.get("Id"), element.get("Type", "").rpartition("/")[2], target))
    return found


def related_part(related, kind):
    return next((target for _, type_, target in related if type_ == kind), None)


class Workbook:
    """What the first worksheet needs from an .xlsx workbook: its name and
    part, the shared strings, the styles that show dates, and the epoch."""

    def __init__(self, archive):
        self.archive = archive
        main = related_part(relationships(archive, ""), "officeDocument") or "xl/workbook.xml"
        related = relationships(archive, main)
        worksheets = {id_: target for id_, type_, target in related if type_ == "worksheet"}
        self.sheet_name = self.sheet_part = None
        self.epoch_1904 = False
        for tag, element in ended(archive, main, {"workbookPr", "sheet"}):
            if tag == "workbookPr":
                self.epoch_1904 = element.get("date1904", "0").lower() in ("1", "true")
            elif self.sheet_part is None:
                ids = [value for key, value in element.attrib.items() if local_name(key) == "id"]
                if ids and ids[0] in worksheets:
                    self.sheet_name, self.sheet_part = element.get("name", ""), worksheets[ids[0]]
        if self.sheet_part is None or not has_part(archive, self.sheet_part):
            raise ValueError("the workbook holds no worksheet")
        self.strings = self.read_strings(related_part(related, "sharedStrings"))
        self.date_styles = self.read_date_styles(related_part(related, "styles"))

    def read_strings(self, part):
        strings = []
        if part is None or not has_part(self.archive, part):
            return strings
        pieces = []
        in_phonetic = False
        for event, tag, element in elements(self.archive, part):
            if tag == "rPh":
                in_phonetic = event == "start"
            elif event == "end" and tag == "t" and not in_phonetic:
                pieces.append(element.text or "")
            elif event == "end" and tag == "si":
                strings.append("".join(pieces))
                pieces = []
        return strings

    def read_date_styles(self, part):
        """The numbers of the cell styles whose number format shows a date."""
        from openpyxl.styles.numbers import BUILTIN_FORMATS, is_date_format
        if part is None or not has_part(self.archive, part):
            return set()
        formats = dict(BUILTIN_FORMATS)
        dates = set()
        style = 0
        in_cell_styles = False
        for event, tag, element in elements(self.archive, part):
            if tag == "cellXfs":
                in_cell_styles = event == "start"
            elif event == "end" and tag == "numFmt":
                formats[int(element.get("numFmtId", "-1"))] = element.get("formatCode", "")
            elif event == "end" and tag == "xf" and in_cell_styles:
                if is_date_format(formats.get(int(element.get("numFmtId", "0")), "")):
                    dates.add(style)
                style += 1
        return dates

    def value(self, kind, style, text):
        """A cell's value from its type, style and text."""
        if kind == "s":
            index = int(text)
            if not 0 <= index < len(self.strings):
                raise ValueError("a cell names shared string %d of %d" % (index, len(self.strings)))
            return self.strings[index]
        if kind == "b":
            return text.strip() not in ("0", "")
        if kind == "e":
            return CellError(text)
        if kind in ("str", "inlineStr", "d"):
            return text
        number = float(text) if any(c in text for c in ".eE") else int(text)
        if style in self.date_styles:
            from openpyxl.utils.datetime import MAC_EPOCH, WINDOWS_EPOCH, from_excel
            return from_excel(number, MAC_EPOCH if self.epoch_1904 else WINDOWS_EPOCH)
        return number


class CellError(str):
    """The text of an error cell ("#N/A")."""


def cell_position(reference, row, column):
    """The row and column of a cell reference such as "B7"; a reference
    that is missing continues from the cell before."""
    if not reference:
        return row, column + 1
    letters = reference.rstrip("0123456789")
    number = 0
    for letter in letters.upper() or "?":
        if not "A" <= letter <= "Z":
            raise ValueError("a cell has the reference %r" % reference[:20])
        number = number * 26 + ord(letter) - ord("A") + 1
    digits = reference[len(letters):]
    return (int(digits) if digits else row), number


def cell_name(row, column):
    """The reference of a cell, "B7" for row 7 of column 2."""
    letters = ""
    while column > 0:
        column, remainder = divmod(column - 1, 26)
        letters = chr(ord("A") + remainder) + letters
    return "%s%d" % (letters, row)


def cell_value(book, cell, row, column):
    """A cell's value; a formula gives the value the workbook stores for it.
    A cell that cannot be read is refused, naming its sheet and place."""
    where = "sheet %r, cell %s" % (book.sheet_name[:31], cell_name(row, column))
    text = cell["text"].getvalue() if cell["text"] is not None else ""
    if cell["formula"] and not text.strip():
        raise ValueError("%s holds a formula whose value the workbook does not store: open the workbook in a "
                         "spreadsheet program and save it, so that it stores the values" % where)
    try:
        return book.value(cell["kind"], cell["style"], text)
    except ValueError as error:
        raise ValueError("%s: %s" % (where, error)) from None


def refuse_past_limits(sheet, row, column):
    if row > MAX_ROWS or column > MAX_COLUMNS:
        raise ValueError("sheet %r has a value beyond %d rows or %d columns (row %d, column %d)"
                         % (sheet[:31], MAX_ROWS, MAX_COLUMNS, row, column))


def xlsx_rows(path):
    """The rows of the first worksheet that hold values, as (row number,
    {column: value}), in the sheet's order."""
    with zipfile.ZipFile(path) as archive:
        check_expansion(archive)
        book = Workbook(archive)
        SHEETS[path] = book.sheet_name
        row = column = 0
        values = {}
        cell = None
        for event, tag, element in elements(archive, book.sheet_part):
            if tag == "row":
                if event == "start":
                    reference = element.get("r")
                    row, column, values = (int(reference) if reference else row + 1), 0, {}
                elif values:
                    yield row, values
            elif tag == "c":
                if event == "start":
                    row, column = cell_position(element.get("r"), row, column)
                    cell = {"kind": element.get("t", "n"), "style": int(element.get("s", "0")), "text": None,
                            "formula": False}
                elif cell["text"] is not None or cell["formula"]:
                    refuse_past_limits(book.sheet_name, row, column)
                    values[column] = cell_value(book, cell, row, column)
            elif event == "end" and cell is not None and tag in ("v", "t"):
                # A value, or a piece of an inline string: the pieces are
                # gathered in one buffer, each copied once.
                if cell["text"] is None:
                    cell["text"] = io.StringIO()
                cell["text"].write(element.text or "")
            elif event == "end" and cell is not None and tag == "f":
                cell["formula"] = True


def xls_rows(path):
    import xlrd
    book = xlrd.open_workbook(path, on_demand=True, ragged_rows=True)
    try:
        sheet = book.sheet_by_index(0)
        SHEETS[path] = sheet.name
        for r in range(sheet.nrows):
            values = {}
            for c, cell in enumerate(sheet.row(r)):
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                refuse_past_limits(sheet.name, r + 1, c + 1)
                if cell.ctype == xlrd.XL_CELL_DATE:
                    values[c + 1] = xlrd.xldate.xldate_as_datetime(cell.value, book.datemode)
                elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                    values[c + 1] = bool(cell.value)
                elif cell.ctype == xlrd.XL_CELL_ERROR:
                    values[c + 1] = CellError(xlrd.error_text_from_code.get(cell.value, "#ERROR"))
                else:
                    values[c + 1] = cell.value
            if values:
                yield r + 1, values
    finally:
        book.release_resources()


READERS = {".xlsx": xlsx_rows, ".xlsm": xlsx_rows, ".xls": xls_rows}


def cell_text(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "TRUE" if value else "FALSE"
    if isinstance(value, float):
        return repr(int(value)) if value.is_integer() and abs(value) < 1e15 else repr(value)
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        return value.isoformat()
    return str(value)


class BoundedText:
    """The text file as the csv writer writes it, in UTF-8: a write that
    would take it past its limit of bytes refuses the workbook instead."""

    def __init__(self, out, limit, workbook):
        self.out, self.left, self.limit, self.workbook = out, limit, limit, workbook

    def refuse(self):
        raise ValueError("the workbook %s converts to more than %d bytes of text" % (self.workbook, self.limit))

    def make_room(self, characters):
        """Refuses before a row is made whose characters alone pass the
        limit (each takes a byte at least), so that no such row is held."""
        if characters > self.left:
            self.refuse()

    def write(self, text):
        data = text.encode("utf-8")
        if len(data) > self.left:
            self.refuse()
        self.left -= len(data)
        self.out.write(data)


def new_file(path):
    """Opens a file that this conversion creates, for its user alone: a name
    that a file or a link already has is refused, never written through."""
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, "O_NOFOLLOW", 0) | getattr(os, "O_CLOEXEC", 0)
    try:
        return os.open(path, flags, 0o600)
    except FileExistsError:
        raise ValueError("the file %r exists already: a conversion writes only files it creates" % path[-200:]) \
            from None


# The name of the sheet each workbook's conversion read, for the result file.
SHEETS = {}


def printable(text):
    """The text with every control character shown as '?'."""
    return "".join("?" if ord(c) < 0x20 or 0x7f <= ord(c) <= 0x9f or c in "\u2028\u2029" else c for c in text)


def convert(workbook, text_file, limit=MAX_TEXT_BYTES):
    lower = workbook.lower()
    extension = next((e for e in sorted(READERS, key=len, reverse=True) if lower.endswith(e)), None)
    if extension is None:
        raise ValueError("this kind of workbook cannot be read: " + printable(workbook))
    descriptor = new_file(text_file)
    try:
        with os.fdopen(descriptor, "wb") as out:
            text = BoundedText(out, limit, workbook)
            writer = csv.writer(text, lineterminator="\n")
            written = 0  # rows written: the rows without values between are empty lines
            for row, values in READERS[extension](workbook):
                if row <= written:
                    continue  # a row listed again, or out of order
                texts = [cell_text(values.get(c)) for c in range(1, max(values) + 1)]
                text.make_room(row - written - 1 + sum(map(len, texts)))
                text.write("\n" * (row - written - 1))
                writer.writerow(texts)
                written = row
    except BaseException:
        # The text file is this conversion's own: made above, by this process.
        os.remove(text_file)
        raise


def main(arguments):
    if arguments == ["--check"]:
        # Found without importing them: importing loads numpy and lxml.
        from importlib.util import find_spec
        return 0 if find_spec("openpyxl") and find_spec("xlrd") else 1
    if len(arguments) != 1:
        sys.stderr.write("usage: xls_csv.py ARGUMENT_FILE | --check\n")
        return 2
    # A line ends at a line feed alone: newline="\n" keeps a carriage return
    # inside a line as part of it (Python's default would end the line there).
    with open(arguments[0], encoding="utf-8", errors="replace", newline="\n") as f:
        lines = [line[:-1] if line.endswith("\n") else line for line in f]
    lines = [line[:-1] if line.endswith("\r") else line for line in lines]
    if len(lines) < 3:
        sys.stderr.write("the argument file needs three lines\n")
        return 2
    result_file, workbook, text_file = (line.strip(" ") for line in lines[:3])
    try:
        result = new_file(result_file)
    except (OSError, ValueError) as error:
        sys.stderr.write("the result file cannot be created: %s\n" % printable(str(error)))
        return 1
    try:
        limit = int(lines[3]) if len(lines) > 3 and lines[3].strip() else MAX_TEXT_BYTES
        convert(workbook, text_file, limit)
        verdict = "OK"
    except Exception as error:  # every failure is reported through the result file
        verdict = "ERROR: " + printable(str(error))
    with os.fdopen(result, "w", encoding="utf-8") as out:
        out.write(verdict + "\n")
        if SHEETS.get(workbook) is not None:
            out.write("sheet: " + printable(SHEETS[workbook]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
