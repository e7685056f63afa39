// One reference of each shape the converter reads, taken apart into parts,
// written, and read back: the written text is what the converter emits, and
// reading it gives the parts it was written from.
#include "reference/parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/classic_text.h"
#include "reference/scopus_layouts.h"
#include "reference/structured.h"
#include "reference/wos_reference.h"
#include "reference/writing.h"
#include "reference/written_reader.h"

namespace refyears::reference {
namespace {

// The parts as "surname|initials|year|title|source|volume|page|doi"; the
// located ones only when `located`.
std::string Summary(std::string_view text, const PartSpans& at, bool located) {
  std::string out;
  // An anonymous reference and one without authors both give "-|-", so the year stays in third
  // place. A collective author such as "*BIBL NAC" still counts as an author and gives a surname
  // with empty initials.
  if (!at.anonymous && !at.authors.empty()) {
    // Spans are positions in a text, so they must be viewed in the same text they were found in.
    // Spans of the converter's parts do not fit the written text, where words may have moved.
    out += Parts::View(text, at.authors.front().surname);
    out += "|";
    out += Parts::View(text, at.authors.front().initials);
  } else {
    out += "-|-";
  }
  out += "|" + std::to_string(at.year_value);
  if (located) {
    // A part that was not found still adds its bar, so each value keeps its place:
    // "Kiss|A.|2001|Title||||" has a title but no source, volume, page or DOI.
    for (Span span : {at.title, at.source, at.volume, at.first_page, at.doi}) {
      out += "|";
      out += Parts::View(text, span);
    }
  }
  return out;
}

Parts OneOf(std::vector<Parts> parts) {
  // A wrong count fails the test but does not stop it, so the next line must cope with an empty
  // vector, where front() would be undefined. With several references the first is used.
  EXPECT_EQ(parts.size(), 1u);
  return parts.empty() ? Parts() : std::move(parts.front());
}

// Each case has to give one summary twice: from the spans the converter set in its own text, and
// from the spans ReadWritten finds in the finished text. A change to how references are written
// therefore has to be matched by the reader.
TEST(Parts, EachShapeIsWrittenAndReadBackIntoTheSameParts) {
  WorkFields article;
  article.authors = {"De Felice, F.", "Polimeni, A."};
  article.year = 2020;
  // The parentheses come out as square brackets already in the text of StructuredParts, so that
  // the year's "(" is the first one in the written reference.
  article.title = "Coronavirus (COVID-19) in the news";
  // The final period stays in the written text, which gives "Virology.,", but the source span ends
  // before it.
  article.source = "Journal of Medical Virology.";
  article.volume = "92";
  article.first_page = "1441";
  article.last_page = "1447";
  article.doi = "10.1002/jmv.25824";
  WorkFields book;
  book.authors = {"Hebb, D.O."};
  book.year = 1949;
  // With no source given, the title is expected in the source place of the summary and the title
  // place is empty.
  book.title = "The organization of behavior";
  struct {
    const char* shape;
    Parts parts;
    const char* written;
    const char* summary;
  } cases[] = {
      {"classic text",
       ClassicParts("Greaves, S., Kanai, Y., Shingled recording (2010) IEEE Trans. "
                    "Magn., 46 (6), pp. 1460-1463"),
       "Greaves, S., Kanai, Y., Shingled recording (2010) IEEE Trans. Magn., 46 (6), pp. 1460-1463",
       "Greaves|S.|2010"},
      {"classic text, initials with blanks",
       ClassicParts("Chai, K. H., Gregory, M., Bridging islands (2003) Int. J. Technol. Manag."),
       "Chai, K. H., Gregory, M., Bridging islands (2003) Int. J. Technol. Manag.",
       "Chai|K. H.|2003"},
      {"layout b",
       OneOf(SplitReferences("Kang W., Huang Y., Proc. IEEE, 104, pp. 2040-2061, (2016)",
                             Layout::kYearLast)),
       "Kang, W., Huang, Y., (2016) Proc. IEEE, 104, pp. 2040-2061", "Kang|W.|2016"},
      {"layout c",
       OneOf(SplitReferences("Cheng M.; Xue Y.; Cui M., Global burden, Spine, 50, (2025)",
                             Layout::kSplitAuthors)),
       "Cheng, M., Xue, Y., Cui, M., (2025) Global burden, Spine, 50", "Cheng|M.|2025"},
      {"layout d",
       OneOf(SplitReferences("Paus, Ralf, The biology of hair follicles, New England Journal of "
                             "Medicine, 341, 7, pp. 491-497, (1999)",
                             Layout::kFirstAuthorFull)),
       "Paus, R., (1999) The biology of hair follicles, New England Journal of Medicine, 341, 7, "
       "pp. "
       "491-497",
       "Paus|R.|1999"},
      {"Web of Science", WosReferenceParts("Marx W, 2014, J ASSOC INF SCI TEC, V65, P751"),
       "Marx, W., (2014) J ASSOC INF SCI TEC, V65, P751", "Marx|W.|2014"},
      {"Web of Science, anonymous", WosReferenceParts("[Anonymous], 1966, TIM TUNN"),
       "[Anonymous], (1966) TIM TUNN", "-|-|1966"},
      {"Web of Science, collective", WosReferenceParts("*BIBL NAC, 1590, LIVR NAUT UNPUB"),
       "*BIBL NAC, (1590) LIVR NAUT UNPUB", "*BIBL NAC||1590"},
      {"Web of Science, initials kept", WosReferenceParts("Pettijohn F.J, 1975, SEDIMENTARY ROCKS"),
       "Pettijohn F.J, (1975) SEDIMENTARY ROCKS", "Pettijohn|F.J|1975"},
      {"fields", StructuredParts(article),
       "De Felice, F., Polimeni, A., (2020) Coronavirus [COVID-19] in the news, Journal of Medical "
       "Virology., 92, pp. 1441-1447, DOI 10.1002/jmv.25824",
       "De Felice|F.|2020|Coronavirus [COVID-19] in the news|Journal of Medical "
       "Virology|92|1441|10.1002/jmv.25824"},
      {"fields, a book", StructuredParts(book), "Hebb, D.O., (1949) The organization of behavior",
       "Hebb|D.O.|1949||The organization of behavior|||"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.shape);
    // The reader may find a title or source that the converter left unlocated, so both summaries
    // follow the converter's flag. Classic text is compared on three fields, the structured cases
    // on eight.
    const bool located = c.parts.at.located;
    EXPECT_EQ(Summary(c.parts.text, c.parts.at, located), c.summary);
    std::vector<std::string> changes;
    const CitedReference written = FinishReference(c.parts, changes);
    EXPECT_EQ(written.text, c.written);
    // None of these references is long enough to be shortened, so nothing may be reported as
    // changed.
    EXPECT_TRUE(changes.empty());
    PartSpans read;
    ReadWritten(written.text, &read);
    EXPECT_EQ(Summary(written.text, read, located), c.summary);
  }
}

// What the matcher reads from texts the converter never wrote: the shapes of
// the run's own exports and of the free sources' texts.
TEST(WrittenReader, ReadsThePartsOfEachShape) {
  struct {
    const char* text;
    // The marks before numbers are dropped: "V65" gives 65, "P751" gives 751 and "PE128" gives
    // E128. An article number takes the page place, and a full given name stays whole in the
    // initials place.
    const char* summary;
  } cases[] = {
      {"Greaves, S., Kanai, Y., Shingled recording (2010) IEEE Trans. Magn., 46 (6), pp. "
       "1460-1463. , DOI 10.1109/x.2010.1",
       "Greaves|S.|2010|Shingled recording|IEEE Trans. Magn|46|1460|10.1109/x.2010.1"},
      {"(2009) Angew. Chem., 121, pp. 10093-10097", "-|-|2009||Angew. Chem|121|10093|"},
      {"Marx W, 2014, J ASSOC INF SCI TEC, V65, P751, DOI 10.1002/asi.23089",
       "Marx|W|2014||J ASSOC INF SCI TEC|65|751|10.1002/asi.23089"},
      {"Anonymous, (2001) Report, art. no. 093902", "-|-|2001||Report||093902|"},
      {"World Health Organization, (2019) Global report, Vol. 3",
       "World Health Organization||2019||Global report|3||"},
      {"Paus, Ralf, Title of it (1999) Source, PE128", "Paus|Ralf|1999|Title of it|Source||E128|"},
      {"Cheng, M., (2025) Global burden of back pain, Spine, 50, pp. 1-9",
       "Cheng|M.|2025|Global burden of back pain|Spine|50|1|"},
      {"Smith, J., [No title available] (2003) Source",
       "Smith|J.|2003|[No title available]|Source|||"},
      {"Kiss, A., Title (2001", "Kiss|A.|2001|Title||||"},
  };
  // One object serves all cases, so ReadWritten has to clear what the last text left. The second
  // text has neither authors nor DOI and would otherwise show those of the first.
  PartSpans read;
  for (const auto& c : cases) {
    ReadWritten(c.text, &read);
    EXPECT_EQ(Summary(c.text, read, true), c.summary) << c.text;
  }
}

}  // namespace
}  // namespace refyears::reference
