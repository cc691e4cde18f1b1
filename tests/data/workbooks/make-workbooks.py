#!/usr/bin/python3
"""Writes the workbook fixtures with real spreadsheet writers: books.xlsx (openpyxl), books.ods
(odfpy), books.xls (xlwt), and LibreOffice's own .xlsx, .ods and .xls made from books.xlsx. Every
book holds the same three sheets; the reader's tests expect the same titles and cell texts from
each. encrypted-members.xlsx is books.xlsx zipped again with a password. Run from anywhere:
/usr/bin/python3 make-workbooks.py (needs python3-openpyxl, python3-odf, python3-xlwt,
libreoffice-calc-nogui and zip)."""
import datetime
import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# (title, rows); None is an empty cell, a date a date cell, a float or int a number cell.
SHEETS = [
    ("BOM", [
        ["Designator", "Value", "Qty", "Footprint", "Note"],
        ["R1 R2", "4K7 \u03a9", 2, "0603", "\u00b11%"],
        [],
        ["C1", "100nF", 1, "0805", "10 \u00b5F max"],
        ["U1", "LM358", 1.5, "SOIC8", None],
    ]),
    ("\u03a9 Numbers", [
        ["Half", 0.5, "Third", 1.0 / 3.0],
        ["Big", 1234567, "Negative", -2.25],
        ["Date", datetime.date(2024, 3, 1), "Tenth", 0.1],
    ]),
    ("Sparse", [
        [],
        [],
        [None, None, "far"],
    ]),
]


def write_openpyxl(path):
    import openpyxl
    book = openpyxl.Workbook()
    book.remove(book.active)
    for title, rows in SHEETS:
        sheet = book.create_sheet(title)
        for r, row in enumerate(rows, 1):
            for c, value in enumerate(row, 1):
                if value is None:
                    continue
                cell = sheet.cell(row=r, column=c, value=value)
                if isinstance(value, datetime.date):
                    cell.number_format = "yyyy-mm-dd"
    book.save(path)


def write_odf(path):
    from odf.opendocument import OpenDocumentSpreadsheet
    from odf.table import Table, TableRow, TableCell
    from odf.text import P
    doc = OpenDocumentSpreadsheet()
    for title, rows in SHEETS:
        table = Table(name=title)
        for row in rows:
            tr = TableRow()
            for value in row:
                if value is None:
                    tr.addElement(TableCell())
                elif isinstance(value, datetime.date):
                    cell = TableCell(valuetype="date", datevalue=value.isoformat())
                    cell.addElement(P(text=value.isoformat()))
                    tr.addElement(cell)
                elif isinstance(value, (int, float)):
                    cell = TableCell(valuetype="float", value=repr(value))
                    cell.addElement(P(text=str(value)))
                    tr.addElement(cell)
                else:
                    cell = TableCell(valuetype="string")
                    cell.addElement(P(text=value))
                    tr.addElement(cell)
            table.addElement(tr)
        doc.spreadsheet.addElement(table)
    doc.save(path)


def write_xlwt(path):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    for title, rows in SHEETS:
        sheet = book.add_sheet(title)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                if value is None:
                    continue
                if isinstance(value, datetime.date):
                    sheet.write(r, c, value, date_style)
                else:
                    sheet.write(r, c, value)
    book.save(path)


def encrypt_members(source, target):
    """The members of a workbook zipped again with a password (zip's own encryption)."""
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["unzip", "-q", source, "-d", tmp], check=True)
        if os.path.exists(target):
            os.remove(target)
        subprocess.run(["zip", "-q", "-r", "-P", "secret", target, "."], cwd=tmp, check=True)


def convert_with_libreoffice(source):
    with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryDirectory() as out:
        for fmt, name in (("xlsx", "books-lo.xlsx"), ("ods", "books-lo.ods"), ("xls", "books-lo.xls")):
            subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                            "--convert-to", fmt, "--outdir", out, source], check=True,
                           stdout=subprocess.DEVNULL)
            shutil.move(os.path.join(out, "books." + fmt), os.path.join(HERE, name))


if __name__ == "__main__":
    write_openpyxl(os.path.join(HERE, "books.xlsx"))
    write_odf(os.path.join(HERE, "books.ods"))
    write_xlwt(os.path.join(HERE, "books.xls"))
    convert_with_libreoffice(os.path.join(HERE, "books.xlsx"))
    encrypt_members(os.path.join(HERE, "books.xlsx"), os.path.join(HERE, "encrypted-members.xlsx"))
