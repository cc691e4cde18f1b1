#!/usr/bin/python3
"""Writes corpus-bom.xlsx with openpyxl: the bill of materials of the shared corpus's protel-pnp
placement file, one row per designator with its Comment and Footprint, as a customer's
spreadsheet would hold them. Run: /usr/bin/python3 make-corpus-bom.py CORPUS_DIR (needs
python3-openpyxl)."""
import csv
import os
import sys

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
src = os.path.join(sys.argv[1], "gerbv/example/protel-pnp/Pick_Place_for_SE_SG_IF_V2.csv")
rows = [r for r in csv.reader(open(src, newline="", encoding="cp1252")) if len(r) > 10][1:]
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "BOM"
sheet.append(["Designator", "Comment", "Footprint"])
seen = set()
for r in rows:
    if r[0] in seen:
        continue
    seen.add(r[0])
    sheet.append([r[0], r[10], r[1]])
book.create_sheet("Notes").append(["Made from the placement file"])
book.save(os.path.join(HERE, "corpus-bom.xlsx"))
