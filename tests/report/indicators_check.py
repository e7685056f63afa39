"""Recomputes the indicators of report/cited_works.csv from the run's tables.

Reads ti.dbf (the citing year of each paper), cr.dbf (each reference's cited
year) and report/work_members.csv (which texts make up each work) with
python3-dbfread, builds the work-by-citing-year table of every cited year
from the definitions (floating point, no shortcut of the report's), and
compares every indicator column. Prints the differences and exits 1 when
there are any; prints the number of works checked otherwise.

Usage: indicators_check.py FOLDER (the folder of the run, holding report/).
"""
import csv
import math
import sys
from collections import defaultdict

import dbfread

folder = sys.argv[1]


def leading_year(raw):
    text = raw.decode('latin-1').lstrip(' ')
    digits = ''
    while len(digits) < 4 and len(text) > len(digits) and text[len(digits)].isdigit():
        digits += text[len(digits)]
    return int(digits) if digits else 0


py_of = {}
for row in dbfread.DBF(folder + '/ti.dbf', raw=True):
    py_of[row['NR'].decode('latin-1').strip()] = leading_year(row['PY'])

members = {}  # (rpy, text) -> work
with open(folder + '/report/work_members.csv', encoding='utf-8', newline='') as f:
    for m in csv.DictReader(f):
        members[(m['work'].split('-')[0], m['text'])] = m['work']

cells = defaultdict(lambda: defaultdict(int))  # work -> citing year -> rows
citing_years = set()
for row in dbfread.DBF(folder + '/cr.dbf', raw=True):
    rpy = row['RPY'].decode('ascii').strip()
    if not rpy or int(rpy) == 0:
        continue
    py = py_of.get(row['NR'].decode('latin-1').strip(), 0)
    if py > 0:
        citing_years.add(py)
    text = row['CR'].decode('utf-8', errors='replace').rstrip(' ')
    work = members.get((str(int(rpy)), text))
    if work is not None and py > 0:
        cells[work][py] += 1
first_py, last_py = min(citing_years), max(citing_years)

with open(folder + '/report/cited_works.csv', encoding='utf-8', newline='') as f:
    rows = list(csv.DictReader(f))
by_year = defaultdict(list)
placeholders = 0
for r in rows:
    if r['label'].startswith('year only or placeholder, '):
        placeholders += 1  # no work: no indicators, and no part of the others'
        for column in ('perc_pyears', 'cp_in', 'cp_ex', 'n_top50', 'sequence', 'type'):
            if r[column] != '':
                print('%s %s: %s, expected nothing' % (r['work'], column, r[column]))
                sys.exit(1)
        continue
    by_year[int(r['rpy'])].append(r)

problems = []


def check(work, column, got, want):
    if isinstance(want, float):
        if abs(float(got) - want) > 1e-6:
            problems.append('%s %s: %s, expected %.6f' % (work, column, got, want))
    elif str(got) != str(want):
        problems.append('%s %s: %s, expected %s' % (work, column, got, want))


for rpy, works in by_year.items():
    years = list(range(max(rpy, first_py), last_py + 1))
    table = {w['work']: [cells[w['work']].get(p, 0) for p in years] for w in works}
    column = [sum(table[w['work']][i] for w in works) for i in range(len(years))]
    total = sum(column)
    cited_years_of_rpy = sum(1 for c in column if c > 0)
    counts = [int(w['n_cr']) for w in works]
    for w in works:
        row = table[w['work']]
        ncr = int(w['n_cr'])
        n_pyears = sum(1 for c in row if c > 0)
        check(w['work'], 'perc_pyears', w['perc_pyears'],
              n_pyears / cited_years_of_rpy if cited_years_of_rpy else 0.0)
        check(w['work'], 'cp_in', w['cp_in'], sum(1 for c in counts if c <= ncr) / len(counts))
        check(w['work'], 'cp_ex', w['cp_ex'], sum(1 for c in counts if c < ncr) / len(counts))
        row_sum = sum(row)
        symbols = ''
        for i, n in enumerate(row):
            e = row_sum * column[i] / total if total else 0
            z = (n - e) / math.sqrt(e) if e > 0 else 0
            symbols += '+' if z > 1 else '-' if z < -1 else '0'
        check(w['work'], 'sequence', w['sequence'], symbols)
        for share, name in ((0.5, 'n_top50'), (0.75, 'n_top25'), (0.9, 'n_top10')):
            top = 0
            for i in range(len(years)):
                values = sorted(table[v['work']][i] for v in works)
                border = values[max(0, math.floor(share * len(values) + 1e-9) - 1)]
                top += row[i] > border
            check(w['work'], name, w[name], top)
        s, n = symbols, len(symbols)
        types = []
        if s[:3].count('-') >= 2 and '+' in s[3:]:
            types.append('Sleeping beauty')
        if n and (n - s.count('-')) / n > 0.8 and n_pyears / n > 0.8:
            types.append('Constant performer')
        if s[:3].count('+') >= 2:
            types.append('Hot paper')
        if n >= 3 and (len(s[:4]) - s[:4].count('+')) >= 2 and s[4:].count('+') >= 2 \
                and (3 - s[-3:].count('+')) >= 2:
            types.append('Life cycle')
        check(w['work'], 'type', w['type'], ' + '.join(types))

for p in problems[:40]:
    print(p)
if problems:
    print('%d differences' % len(problems))
    sys.exit(1)
print('%d works checked, %d placeholder rows' % (len(rows) - placeholders, placeholders))
