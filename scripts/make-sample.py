#!/usr/bin/env python3
"""Writes the sample export of `make run`: a Scopus CSV export, in the layout
Scopus gives today, of a made-up field (citation analysis and science
mapping, 2010-2024) whose papers cite a handful of real classics.

    python3 scripts/make-sample.py > examples/sample-scopus.csv

The papers, their authors and most of their references are invented; the
classics are real works, named by their bibliographic data only. The output
is the same on every run (a fixed seed), so the file in examples/ can be
checked against this script.
"""

import csv
import random
import sys

SEED = 25
PAPERS = 300
FIRST_YEAR, LAST_YEAR = 2010, 2024

# The classics of the field: authors, title, source, volume, pages, year, and
# the share of papers that cite each. Some are cited under a second spelling,
# as real exports have them.
CLASSICS = [
    ("Lotka A.J.", "The frequency distribution of scientific productivity",
     "Journal of the Washington Academy of Sciences", "16", "317-323", 1926, 0.22),
    ("Bradford S.C.", "Sources of information on specific subjects", "Engineering", "137",
     "85-86", 1934, 0.18),
    ("Zipf G.K.", "Human behavior and the principle of least effort", "", "", "", 1949, 0.10),
    ("Garfield E.", "Citation indexes for science: A new dimension in documentation through "
     "association of ideas", "Science", "122", "108-111", 1955, 0.45),
    ("Kuhn T.S.", "The structure of scientific revolutions", "", "", "", 1962, 0.16),
    ("Kessler M.M.", "Bibliographic coupling between scientific papers",
     "American Documentation", "14", "10-25", 1963, 0.30),
    ("de Solla Price D.J.", "Networks of scientific papers", "Science", "149", "510-515", 1965,
     0.50),
    ("Merton R.K.", "The Matthew effect in science", "Science", "159", "56-63", 1968, 0.24),
    ("Pritchard A.", "Statistical bibliography or bibliometrics?",
     "Journal of Documentation", "25", "348-349", 1969, 0.14),
    ("Garfield E.", "Citation analysis as a tool in journal evaluation", "Science", "178",
     "471-479", 1972, 0.20),
    ("Small H.", "Co-citation in the scientific literature: A new measure of the relationship "
     "between two documents", "Journal of the American Society for Information Science", "24",
     "265-269", 1973, 0.42),
    ("White H.D.; Griffith B.C.", "Author cocitation: A literature measure of intellectual "
     "structure", "Journal of the American Society for Information Science", "32", "163-171",
     1981, 0.20),
    ("Hirsch J.E.", "An index to quantify an individual's scientific research output",
     "Proceedings of the National Academy of Sciences", "102", "16569-16572", 2005, 0.40),
    ("van Eck N.J.; Waltman L.", "Software survey: VOSviewer, a computer program for "
     "bibliometric mapping", "Scientometrics", "84", "523-538", 2010, 0.35),
    ("Marx W.; Bornmann L.; Barth A.; Leydesdorff L.", "Detecting the historical roots of "
     "research fields by reference publication year spectroscopy (RPYS)",
     "Journal of the Association for Information Science and Technology", "65", "751-764",
     2014, 0.25),
]

# A few works of the 19th century, each cited by one or two papers: the
# handful of citations that makes a century's counts noise.
OLD_WORKS = [
    ("Galton F.", "Hereditary genius", "", "", "", 1869),
    ("Quetelet A.", "Sur l'homme et le développement de ses facultés", "", "", "", 1835),
    ("Jevons W.S.", "The principles of science", "", "", "", 1874),
    ("Pareto V.", "Cours d'économie politique", "", "", "", 1896),
]

SURNAMES = [
    "Andersen", "Baptista", "Chen", "Dubois", "Eriksson", "Fischer", "García", "Horvát",
    "Ivanova", "Jensen", "Kowalski", "Lindqvist", "Moreau", "Nakamura", "Okafor", "Petrov",
    "Quispe", "Rossi", "Schneider", "Tanaka", "Uddin", "Vargas", "Wagner", "Xu", "Yilmaz",
    "Zhang", "Almeida", "Becker", "Costa", "Dimitrov", "Esposito", "Fernández", "Gupta",
    "Hansen", "Ibrahim", "Jovanović", "Kim", "Larsen", "Müller", "Novak",
]
GIVEN = "ABCDEFGHIJKLMNOPRSTVWY"
JOURNALS = [
    ("Scientometrics", "Scientometrics"),
    ("Journal of Informetrics", "J. Informetr."),
    ("Quantitative Science Studies", "Quant. Sci. Stud."),
    ("Research Policy", "Res. Policy"),
    ("Journal of the Association for Information Science and Technology",
     "J. Assoc. Inf. Sci. Technol."),
    ("Research Evaluation", "Res. Eval."),
    ("PLoS ONE", "PLoS ONE"),
    ("Journal of Documentation", "J. Doc."),
]
TOPICS = [
    "citation networks", "co-citation clusters", "research fronts", "journal rankings",
    "altmetrics", "science maps", "author collaboration", "field normalisation",
    "reference ages", "historical roots", "open citation data", "bibliographic coupling",
    "research evaluation", "topic evolution", "citation impact", "patent citations",
]
TITLE_FORMS = [
    "Mapping {0} in {1}", "A bibliometric study of {0}", "{0} and {1}: a comparison",
    "On the growth of {0}", "Measuring {0} with open data", "The structure of {0}",
    "{0} across disciplines", "Tracing {0} through {1}",
]
TITLE_WORDS = [
    "evidence", "framework", "approach", "analysis", "indicators", "dynamics", "patterns",
    "methods", "perspective", "review",
]
COUNTRIES = ["Germany", "China", "Brazil", "Spain", "Netherlands", "Japan", "Nigeria",
             "United States", "Sweden", "India"]
HEADER = [
    "Authors", "Author full names", "Author(s) ID", "Title", "Year", "Source title", "Volume",
    "Issue", "Art. No.", "Page start", "Page end", "Cited by", "DOI", "Link", "Affiliations",
    "Authors with affiliations", "Abstract", "Author Keywords", "Index Keywords",
    "Funding Details", "References", "Editors", "Publisher", "Sponsors", "Conference name",
    "Conference date", "Conference location", "Conference code", "ISSN", "ISBN", "CODEN",
    "PubMed ID", "Language of Original Document", "Abbreviated Source Title", "Document Type",
    "Publication Stage", "Source", "EID",
]


def person(rng):
    return rng.choice(SURNAMES), rng.choice(GIVEN)


def reference(authors, title, source, volume, pages, year):
    """One reference as the References cell of today's exports writes it:
    co-authors apart by "; ", the year in parentheses at the end."""
    parts = [authors + ", " + title]
    if source:
        parts.append(source)
    if volume:
        parts.append(volume)
    if pages:
        parts.append("pp. " + pages)
    parts.append("(%d)" % year)
    return ", ".join(parts)


def recent_reference(rng, citing_year):
    # Most references are a few years old; their number falls off with age,
    # and a slower tail reaches back through the century.
    mean_age = 6.0 if rng.random() < 0.85 else 30.0
    year = 0
    while year < 1900:  # the 19th century only through the few works below
        year = citing_year - int(rng.expovariate(1 / mean_age))
    names = "; ".join("%s %s." % person(rng) for _ in range(rng.randint(1, 3)))
    title = rng.choice(TITLE_FORMS).format(rng.choice(TOPICS), rng.choice(TOPICS)).capitalize()
    journal = rng.choice(JOURNALS)[0]
    first = rng.randint(1, 900)
    return reference(names, title, journal, str(rng.randint(1, 120)),
                     "%d-%d" % (first, first + rng.randint(5, 25)), year)


def paper(rng, number):
    year = rng.randint(FIRST_YEAR, LAST_YEAR)
    people = [person(rng) for _ in range(rng.randint(1, 4))]
    short = "; ".join("%s %s." % p for p in people)
    full = "; ".join("%s, %s. (%d)" % (p[0], p[1], 57000000000 + number * 10 + i)
                     for i, p in enumerate(people))
    ids = "; ".join(str(57000000000 + number * 10 + i) for i in range(len(people)))
    topic, other = rng.sample(TOPICS, 2)
    title = rng.choice(TITLE_FORMS).format(topic, other)
    title = title[0].upper() + title[1:] + ": " + rng.choice(TITLE_WORDS)
    journal, abbreviation = rng.choice(JOURNALS)
    affiliations = "; ".join("Institute of Science Studies %d, %s" %
                             (rng.randint(1, 40), rng.choice(COUNTRIES)) for _ in people)
    with_affiliations = "; ".join("%s %s., %s" % (p[0], p[1], a)
                                  for p, a in zip(people, affiliations.split("; ")))

    refs = []
    for authors, ref_title, source, volume, pages, cited_year, share in CLASSICS:
        if cited_year >= year or rng.random() >= share:
            continue
        text = reference(authors, ref_title, source, volume, pages, cited_year)
        if rng.random() < 0.15:  # a second spelling: the title cut short
            text = reference(authors, ref_title.split(":")[0], source, volume,
                             pages.split("-")[0], cited_year)
        refs.append(text)
    if rng.random() < 0.03:
        refs.append(reference(*rng.choice(OLD_WORKS)))
    refs.extend(recent_reference(rng, year) for _ in range(rng.randint(12, 28)))
    if rng.random() < 0.1:
        refs.append("Web of Science Core Collection, Clarivate Analytics")  # no year
    rng.shuffle(refs)

    eid = "2-s2.0-%d" % (85000000000 + number)
    first_page = rng.randint(1, 3000)
    row = {
        "Authors": short,
        "Author full names": full,
        "Author(s) ID": ids,
        "Title": title,
        "Year": str(year),
        "Source title": journal,
        "Volume": str(rng.randint(1, 130)),
        "Issue": str(rng.randint(1, 12)),
        "Page start": str(first_page),
        "Page end": str(first_page + rng.randint(8, 30)),
        "Cited by": str(int(rng.expovariate(1 / 12.0))),
        "DOI": "10.9999/sample.%d.%04d" % (year, number),
        "Link": "https://www.scopus.com/pages/publications/%d?origin=resultslist" %
                (85000000000 + number),
        "Affiliations": affiliations,
        "Authors with affiliations": with_affiliations,
        "Abstract": "This made-up study of %s draws on %s to examine %s. It is part of the "
                    "sample export of refyears, not a real paper." % (topic, other,
                                                                     rng.choice(TOPICS)),
        "Author Keywords": "; ".join(rng.sample(TOPICS, 3)),
        "Index Keywords": "; ".join(rng.sample(TOPICS, 4)),
        "References": "; ".join(refs),
        "Publisher": "Sample Publishers",
        "ISSN": "%04d%04d" % (rng.randint(1000, 9999), rng.randint(1000, 9999)),
        "Language of Original Document": "English",
        "Abbreviated Source Title": abbreviation,
        "Document Type": "Article",
        "Publication Stage": "Final",
        "Source": "Scopus",
        "EID": eid,
    }
    return [row.get(name, "") for name in HEADER]


def main():
    rng = random.Random(SEED)
    out = sys.stdout
    out.reconfigure(encoding="utf-8", newline="")
    out.write("\ufeff")
    writer = csv.writer(out, quoting=csv.QUOTE_ALL, lineterminator="\n")
    writer.writerow(HEADER)
    for number in range(1, PAPERS + 1):
        writer.writerow(paper(rng, number))


if __name__ == "__main__":
    main()
