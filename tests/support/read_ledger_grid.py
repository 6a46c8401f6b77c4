#!/usr/bin/python3
"""Prints the rows of the ledger grid of main-page HTML files, as JSON.

One list for all files given, in order: per row its kind ("saldo", "entry" or
"deleted"), the text of each cell (white space collapsed, the deleted badge and the
overdue and transfer marks left out) and its data-confirmacao and data-excluido attributes.
"""
import json
import sys
from html.parser import HTMLParser


class Grid(HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows, self.row, self.cell, self.in_body, self.skip = [], None, None, False, 0

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "tbody" and a.get("id") == "grid-body":
            self.in_body = True
        elif self.in_body and tag == "tr":
            cls = a.get("class", "")
            kind = "saldo" if "row-saldo" in cls else "deleted" if "row-deleted" in cls else "entry" if "row-entry" in cls else None
            self.row = None if kind is None else {"kind": kind, "cells": [], "confirmacao": a.get("data-confirmacao"), "excluido": a.get("data-excluido")}
        elif self.row is not None and tag == "td":
            self.cell = []
        elif self.cell is not None and tag == "span" and (
            self.skip or any(c in a.get("class", "") for c in ("badge-deleted", "overdue-mark", "badge-transfer"))
        ):
            self.skip += 1

    def handle_endtag(self, tag):
        if tag == "tbody":
            self.in_body = False
        elif tag == "span" and self.skip:
            self.skip -= 1
        elif tag == "td" and self.row is not None and self.cell is not None:
            self.row["cells"].append(" ".join("".join(self.cell).split()))
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.rows.append(self.row)
            self.row = None

    def handle_data(self, data):
        if self.cell is not None and not self.skip:
            self.cell.append(data)


rows = []
for path in sys.argv[1:]:
    g = Grid()
    with open(path, encoding="utf-8") as f:
        g.feed(f.read())
    rows.extend(g.rows)
json.dump(rows, sys.stdout, ensure_ascii=False)
