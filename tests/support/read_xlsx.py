#!/usr/bin/python3
"""Prints what an independent reader (openpyxl) sees in a workbook, as JSON.

sheets: names in order; cells: per sheet, every non-empty cell as stored
(formulas as their "=..." text); cached: per sheet, the cached value of every
formula cell (null when the file carries none); formats: per sheet, number
formats other than General; print_areas: per sheet, the ranges of the print area that
the reader tied to that sheet; names: workbook-level
defined names; types: per sheet, the Python type the reader gave each
non-empty cell ("datetime", "float", "int", "str"...); freeze: per sheet, the
top-left cell of the unfrozen pane, or null; widths: per sheet, the set
column widths by column letter; dimension: per sheet, the range the sheet
declares it spans (what a reader that trusts it, such as openpyxl's read-only
mode, takes as its size), or null when it declares none. Given several paths it prints a JSON list, one such object per
workbook, so that a test reading many files starts the reader once.
"""
import json
import sys

import openpyxl

def read(path):
    book = openpyxl.load_workbook(path)
    cached_book = openpyxl.load_workbook(path, data_only=True)
    declared = openpyxl.load_workbook(path, read_only=True)
    out = {"sheets": book.sheetnames, "cells": {}, "cached": {}, "formats": {}, "print_areas": {}, "names": {},
           "types": {}, "freeze": {}, "widths": {}, "dimension": {}}
    for ws in book.worksheets:
        cells, cached, formats, types = {}, {}, {}, {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                v = c.value
                types[c.coordinate] = type(v).__name__
                if not isinstance(v, (str, int, float, bool)):
                    v = str(v)
                cells[c.coordinate] = v
                if c.data_type == "f":
                    cached[c.coordinate] = cached_book[ws.title][c.coordinate].value
                if c.number_format != "General":
                    formats[c.coordinate] = c.number_format
        out["cells"][ws.title] = cells
        out["cached"][ws.title] = cached
        out["formats"][ws.title] = formats
        out["types"][ws.title] = types
        out["freeze"][ws.title] = ws.freeze_panes
        out["widths"][ws.title] = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
        try:
            out["dimension"][ws.title] = declared[ws.title].calculate_dimension()
        except ValueError:  # the sheet declares no size
            out["dimension"][ws.title] = None
        if ws.print_area:
            area = ws.print_area
            out["print_areas"][ws.title] = area if isinstance(area, str) else ",".join(area)
    for dn in book.defined_names.definedName:
        out["names"][dn.name] = dn.attr_text
    return out


books = [read(path) for path in sys.argv[1:]]
json.dump(books[0] if len(books) == 1 else books, sys.stdout, ensure_ascii=False)
