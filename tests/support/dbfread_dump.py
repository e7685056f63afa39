#!/usr/bin/python3
"""Dumps tables with python3-dbfread in the line form of table_dump.h.

    dbfread_dump.py TABLE.dbf... [--count TABLE.dbf]...

For each table: a line "== TABLE.dbf", one line per row that dbfread lists
(it skips rows marked for deletion), and a line "-- deleted N" with the
number of rows it skipped. Texts are read as Latin-1 so that every byte
comes back unchanged; a blank numeric field is None and prints empty.

A table after --count is only opened and walked, without its memo texts
(raw records), and gives "== TABLE.dbf" and "-- rows N": dbfread joins a
memo block by block and searches the whole text after each block, which
takes hours for a memo of tens of megabytes.
"""
import sys

import dbfread


def escape(data):
    out = []
    for byte in data:
        if 0x20 <= byte < 0x7F and byte not in (0x5C, 0x7C):
            out.append(chr(byte))
        else:
            out.append('\\x%02X' % byte)
    return ''.join(out)


def value_text(field, value):
    if value is None:
        return ''
    if field.type == 'N':
        return '%.*f' % (field.decimal_count, value)
    return escape(value.encode('latin-1').rstrip(b' '))


def count(out, path):
    table = dbfread.DBF(path, raw=True, load=False)
    rows = sum(1 for _ in table) + sum(1 for _ in table.deleted)
    out.write('== %s\n-- rows %d\n' % (path, rows))


def main(arguments):
    out = sys.stdout
    while arguments:
        path = arguments.pop(0)
        if path == '--count':
            count(out, arguments.pop(0))
            continue
        table = dbfread.DBF(path, encoding='latin-1', load=False)
        out.write('== %s\n' % path)
        for record in table:
            parts = [' ']
            for field in table.fields:
                parts.append(value_text(field, record[field.name]))
            out.write('|'.join(parts) + '\n')
        out.write('-- deleted %d\n' % sum(1 for _ in table.deleted))


if __name__ == '__main__':
    main(sys.argv[1:])
