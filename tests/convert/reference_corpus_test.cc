// Every reference with a year that the converter writes for the real exports
// of today's kinds and of the free sources reads back into the parts it was
// written from: the same first author (surname and initials, or none), the
// same year and, where the source gave them field by field, the same title,
// source, volume, first page and DOI. Those are the parts that the matcher
// compares within a cited year. A reference the writer had to change
// (brackets, a cut, a shortened author list) says so in the log and is not
// compared.
//
// The classic text cannot carry everything the converter knew, and the
// reader keeps the matcher's readings of today. Where the two differ, the
// difference must be one of the known kinds below (docs/matching.md lists
// them); any other fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "convert/convert_run.h"
#include "convert/converter.h"
#include "convert/paper_references.h"
#include "reference/written_reader.h"

namespace refyears::testing {
namespace {

using reference::Name;
using reference::Parts;
using reference::PartSpans;
using reference::Span;

struct Observed {
  Parts parts;
  std::string written;
};

std::mutex observed_mutex;
std::vector<Observed> observed;

void Keep(const Parts& parts, const convert::CitedReference& written) {
  std::lock_guard<std::mutex> lock(observed_mutex);
  observed.push_back({parts, written.text});
}

// The parts the matcher compares, as text.
struct Compared {
  bool anonymous = false;
  std::string surname, initials;
  int year = 0;
  std::string title, source, volume, first_page, doi;
  bool operator==(const Compared&) const = default;
};

Compared CompareOf(std::string_view text, const PartSpans& at, bool located) {
  Compared out;
  out.anonymous = at.anonymous || at.authors.empty();
  if (!out.anonymous) {
    out.surname = Parts::View(text, at.authors.front().surname);
    out.initials = Parts::View(text, at.authors.front().initials);
  }
  out.year = at.year_value;
  if (located) {
    out.title = Parts::View(text, at.title);
    out.source = Parts::View(text, at.source);
    out.volume = Parts::View(text, at.volume);
    out.first_page = Parts::View(text, at.first_page);
    out.doi = Parts::View(text, at.doi);
    // A DOI that ends a long text is not read: the run's field may have cut it.
    if (!at.doi.empty() && at.doi.end == text.size() && text.size() >= reference::kMayBeCut) {
      out.doi.clear();
    }
  }
  return out;
}

std::string Describe(const Compared& c) {
  std::ostringstream out;
  if (c.anonymous) {
    out << "  no author\n";
  } else {
    out << "  first author \"" << c.surname << "\" \"" << c.initials << "\"\n";
  }
  out << "  year " << c.year << "\n  title \"" << c.title << "\"\n  source \"" << c.source
      << "\"\n  volume \"" << c.volume << "\"\n  first page \"" << c.first_page << "\"\n  doi \""
      << c.doi << "\"\n";
  return out.str();
}

// Whether a piece of `text` between commas is a bare year, as Web of Science
// writes it ("Marx W, 2014, ...").
bool HasBareYearPiece(std::string_view text) {
  for (size_t at = text.find(", "); at != std::string_view::npos; at = text.find(", ", at + 1)) {
    const std::string_view after = text.substr(at + 2);
    if (after.size() >= 5 && after[4] == ',' &&
        after.substr(0, 4).find_first_not_of("0123456789") == std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The known kind of a difference, or "" for one of no known kind.
std::string KnownKind(const Parts& parts, const Compared& written, const Compared& read) {
  if (written.year != read.year && HasBareYearPiece(parts.text)) {
    return "a bare \", YYYY,\" read as the year before the \"(YYYY)\" the run reads";
  }
  if (written.year != read.year) return "";
  if (written.surname == read.surname && !written.initials.empty() && read.initials.empty()) {
    return "initials the reader does not take for initials (\"J.-h.\", more than six)";
  }
  if (!written.anonymous && written.initials.empty() && parts.at.authors.size() > 1 &&
      written.surname == read.surname) {
    return "a first author without initials, the next surname read as given names";
  }
  Compared same_but_title = read;
  same_but_title.title = written.title;
  same_but_title.source = written.source;
  if (same_but_title == written && !written.title.empty()) {
    return "a title after the year with a comma, an inner full stop or fewer than three words, "
           "read as the source";
  }
  if (same_but_title == written && written.title.empty() && !written.doi.empty()) {
    return "a book's title alone before the DOI, read as a title";
  }
  return "";
}

std::vector<std::string> Exports() {
  std::vector<std::string> files;
  for (const std::string& folder : {CorpusNewDir(), CorpusDir() + "-free"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.path().extension() != ".md") files.push_back(entry.path().string());
    }
  }
  return files;
}

TEST(ReferenceCorpus, EveryWrittenReferenceReadsBackIntoItsParts) {
  const std::vector<std::string> files = Exports();
  if (files.empty()) GTEST_SKIP() << "no exports at " << CorpusNewDir();
  convert::ObserveParts(&Keep);
  int converted = 0;
  std::map<std::string, long> kinds;
  long compared = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ScratchDir dir;
    observed.clear();
    convert::Options options;
    options.inputs = {file};
    options.output = dir.File("scopus.ris");
    std::ostringstream messages;
    if (convert::Convert(options, messages) != 0) {
      // The citing works of OpenAlex alone: the works are their own cited records.
      options.cited = {file};
      if (convert::Convert(options, messages) != 0) continue;
    }
    ++converted;
    PartSpans read;
    int unknown = 0;
    for (const Observed& one : observed) {
      if (one.written != one.parts.text || one.parts.at.year_value == 0) continue;
      reference::ReadWritten(one.written, &read);
      ++compared;
      const bool located = one.parts.at.located;
      const Compared written = CompareOf(one.parts.text, one.parts.at, located);
      const Compared got = CompareOf(one.written, read, located);
      if (written == got) continue;
      const std::string kind = KnownKind(one.parts, written, got);
      if (!kind.empty()) {
        ++kinds[kind];
      } else if (++unknown <= 5) {
        ADD_FAILURE() << one.written << "\nwritten from:\n"
                      << Describe(written) << "read as:\n"
                      << Describe(got);
      }
    }
    EXPECT_EQ(unknown, 0) << "references that read back into other parts";
  }
  convert::ObserveParts(nullptr);
  EXPECT_GT(converted, 0);
  std::cout << compared << " written references read back\n";
  for (const auto& [kind, references] : kinds) {
    std::cout << "known difference: " << kind << ": " << references << " references\n";
  }
}

}  // namespace
}  // namespace refyears::testing
