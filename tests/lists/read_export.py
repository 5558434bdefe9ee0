"""Reads an exported list back the way another program would, and prints it as JSON.

    read_export.py csv FILE   -> {"rows": [[cell, ...], ...]}
    read_export.py tsv FILE   -> {"rows": [[cell, ...], ...]}, cells between tabs
    read_export.py html FILE  -> {"title": text, "rows": [[cell, ...], ...], "tags": [tag, ...]}

The CSV and the tab-delimited text are read with the standard csv module in strict
mode, so a stray quote is an error rather than a silently different row; as in a
spreadsheet, a cell that begins with a quote is quoted, its inner quotes doubled. In
the HTML, a <BR> inside a cell reads as a line break; "tags" lists every element the parser met, so markup that came from the
data shows up there.
"""

import csv
import json
import sys
from html.parser import HTMLParser


class TableReader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.title = ""
        self.rows = []
        self.tags = []
        self._cell = None
        self._in_title = False

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == "h1":
            self._in_title = True
        elif tag == "tr":
            self.rows.append([])
        elif tag == "td":
            self._cell = ""
        elif tag == "br" and self._cell is not None:
            self._cell += "\n"

    def handle_endtag(self, tag):
        if tag == "h1":
            self._in_title = False
        elif tag == "td" and self._cell is not None:
            self.rows[-1].append(self._cell)
            self._cell = None

    def handle_data(self, data):
        if self._in_title:
            self.title += data
        elif self._cell is not None:
            self._cell += data


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "csv":
        with open(path, newline="", encoding="utf-8") as f:
            result = {"rows": [row for row in csv.reader(f, strict=True)]}
    elif kind == "tsv":
        with open(path, newline="", encoding="utf-8") as f:
            result = {"rows": [row for row in csv.reader(f, delimiter="\t", strict=True)]}
    else:
        reader = TableReader()
        with open(path, encoding="utf-8") as f:
            reader.feed(f.read())
        reader.close()
        result = {"title": reader.title, "rows": reader.rows, "tags": reader.tags}
    sys.stdout.write(json.dumps(result))


if __name__ == "__main__":
    main()
