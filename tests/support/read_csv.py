#!/usr/bin/python3
"""Prints the records of a CSV file as a JSON list of lists, read by Python's
csv module with the given delimiter. The file must start with a UTF-8
byte-order mark, which is not part of the first field."""
import csv
import json
import sys

path, delimiter = sys.argv[1], sys.argv[2]
with open(path, "rb") as f:
    if f.read(3) != b"\xef\xbb\xbf":
        sys.exit("no byte-order mark")
with open(path, encoding="utf-8-sig", newline="") as f:
    json.dump(list(csv.reader(f, delimiter=delimiter, strict=True)), sys.stdout, ensure_ascii=False)
