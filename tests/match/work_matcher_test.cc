/*
 * Checks how MatchYear sorts the cited references of one year into works and which rule it names
 * for a text. Most tests pass literal reference strings to Match and compare its one-line result,
 * where a part such as "0 volume-page" gives the work number and the rule of the text in that
 * position. The tables go from plain variants through looser likenesses and chapters in books to
 * pairs that must stay apart. Later tests cover the modes, the order of texts and the numbering.
 * Two generated sets call MatchYear directly and check its members and that a second run groups
 * them alike. The tests share no state, but within one list the order of the texts decides the
 * numbers.
 */
#include "match/work_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "match_results.h"

namespace refyears::match {
namespace {

// The variant spellings of one cited work become one work, each joined by
// the rule that recognises it.
TEST(MatchYear, JoinsTheVariantsOfOneWork) {
  // A row holds one pair and the rule expected to join it. The rows differ in what the two texts
  // still have in common: in the Chou row the WoS form has no title, but author, year, volume 272
  // and first page 85 agree, so volume-page is expected although one text also carries a DOI.
  struct {
    const char* what;
    std::string a, b;
    // The rule reported for whichever text comes second; the first text of a work reports "exact".
    const char* rule;
  } cases[] = {
      {"initials with and without points; Scopus and WoS style",
       "Chou, S.Y., Krauss, P.R., Renstrom, P.J., Imprint lithography with 25-nanometer resolution "
       "(1996) Science, 272 (5258), pp. 85-87;",
       "Chou SY, 1996, SCIENCE, V272, P85, DOI 10.1126/science.272.5258.85", "volume-page"},
      {"journal abbreviated and written out",
       "Terris, B.D., Thomson, T., Nanofabricated and self-assembled magnetic structures as data "
       "storage media (2005) J. Phys. D: Appl. Phys., 38 (12), pp. R199-R222;",
       "Terris, B.D., Thomson, T., Nanofabricated and self-assembled magnetic structures as data "
       "storage media (2005) Journal of Physics D: Applied Physics, 38 (12), pp. R199-R222",
       "volume-page"},
      {"page range and first page alone",
       "Terris, B.D., Thomson, T., (2005) J. Appl. Phys. D, 38, pp. R199",
       "Terris, B.D., (2005) J. Phys. D, 38, pp. R199-R222;", "volume-page"},
      {"DOI appended to one of them",
       "Krone, P., Makarov, D., Schrefl, T., Albrecht, M., (2009) J. Appl. Phys., 106, p. 103913. "
       ", 10.1063/1.3260240;",
       "Krone P, 2009, J APPL PHYS, V106, DOI 10.1063/1.3260240", "doi"},
      {"title quoted in one, journal only in one",
       "Tobler, W., A computer movie simulating urban growth in the Detroit region (1970) Economic "
       "Geography",
       "Tobler, W.R., \u201cA Computer Movie Simulating Urban Growth in the Detroit Region\u201d "
       "(1970) Econ. Geogr., 46, pp. 234-240",
       "title"},
      {"classic Scopus and the converter's rewrite of a 2025 layout",
       "Cheng, M., Xue, Y., Spinal cord injury after surgery in rats (2025) Spine",
       "Cheng, M., Xue, Y., Cui, M., (2025) Spinal cord injury after surgery in rats, Spine, 50, "
       "pp. E128-E139",
       "title"},
      {"case, blanks and punctuation", "Smith, J., (2001) Nature, 410, pp. 5-9;",
       "SMITH J (2001) NATURE 410 PP 5 9", "text"},
      {"diacritics", "Vázquez, M., (2007) J. Appl. Phys., 101, p. 09F513",
       "Vazquez, M., (2007) J. Appl. Phys., 101, p. 09F513;", "text"},
      {"anonymous author, equal after folding", "(2009) Angew. Chem., 121, pp. 10093-10097;",
       "(2009) Angew. Chem, 121, pp. 10093-10097", "text"},
      {"corporate author, same report",
       "World Health Organization, Global status report on alcohol and health (2014) Geneva",
       "World Health Organization., Global Status Report on Alcohol and Health (2014) WHO Press",
       "title"},
      {"no year, equal after folding", "Smith, J., Title of a work without a year",
       "SMITH J. TITLE OF A WORK WITHOUT A YEAR;", "text"},
  };
  for (const auto& c : cases) {
    // The first text opens work 0 as "exact" and the second must land in the same work by the rule
    // of the row. For the Krone pair that reads "0 exact | 0 doi".
    EXPECT_EQ(Match({c.a, c.b}), std::string("0 exact | 0 ") + c.rule) << c.what;
    // The same pair the other way round is one work as well.
    EXPECT_EQ(Match({c.b, c.a}), std::string("0 exact | 0 ") + c.rule) << c.what;
  }
}

// Variants that share no exact key: other forms of the surname, titles with
// a dropped subtitle, a cut or a typo, sources abbreviated, short forms.
TEST(MatchYear, JoinsSimilarTexts) {
  // These rows need comparison word by word. In the HEBB row each text shortens a different word,
  // ORG for ORGANIZATION and BEHAVIO for BEHAVIOR, so neither source is simply the front of the
  // other. In the reprint row the first pages 153 and 101 differ, yet the shared long title and
  // volume 8 still carry the join.
  struct {
    const char* what;
    std::string a, b;
    // Which likeness must be credited matters as much as the join itself: a pair that joins under
    // another rule name fails the test.
    const char* rule;
  } cases[] = {
      {"surname with and without its particles, title without its subtitle",
       "De Solla Price, D.J., Networks of scientific papers (1965) Science, 149 (3683), pp. "
       "510-515;",
       "de Solla Price, D., Networks of scientific papers: The pattern of bibliographic references "
       "indicates the nature of the scientific research front (1965) Science, 149, pp. 510-515;",
       "volume-page"},
      {"particles dropped and initials run together",
       "De Solla Price, D.J., Networks of scientific papers (1965) Science, 149 (3683), pp. "
       "510-515;",
       "Price, D.J.D.S., Networks of scientific papers (1965) Science, 149 (3683), pp. 510-515;",
       "similar-title"},
      {"a surname with a typo, same volume and page",
       "FUJITA, Y., (1962) J NEUROPHYSIOL, V25, P209;",
       "FUGITA, Y., (1962) J NEUROPHYSIOL, V25, P209;", "similar-source"},
      {"one word of the title other, one more",
       "Bartels, S., Ko, J., Prohl, A., (2008) Numerical analysis of an explicit approximation "
       "scheme for the Landau-Lifshitz-Gilbert equation, Math. Comp., 77, pp. 773-788;",
       "Bartels, S., Ko, J., Prohl, A., (2008) Numerical approximation of an explicit "
       "approximation "
       "scheme for the Landau–Lifshitz–Gilbert equation, Math. Comput., 77",
       "similar-title"},
      {"a short form: author, source and volume",
       "Landau, L., Lifshitz, E., (1935) On the theory of the dispersion of magnetic permeability "
       "in "
       "ferromagnetic bodies, Phys. Z. Sowjetunion, 8, pp. 153-169;",
       "Landau, L.D., Lifshitz, E.M., (1935) Phys. Z. Sowjet., 8;", "short-form"},
      {"Web of Science titles cut to 20 characters", "HEBB, D.O., (1949) ORG BEHAVIOR;",
       "HEBB, D.O., (1949) ORGANIZATION BEHAVIO;", "short-form"},
      {"a surname misdecoded, one book named plainly",
       "Cram\u00c3\u00a9r, H., (1980) Mathematical Methods of Statistics, , Princeton, NJ: "
       "Princeton University Press;",
       "Cramer, H., (1980) Mathematical Methods of Statistics, , Princeton University Press;",
       "short-form"},
      {"given name written as surname, one title plainly",
       "Koda, T., Awano, H., Study of high magnetic anisotropy media for heat assisted recording "
       "(2008) IEEE Trans. Magn., 44, pp. 3415-3418;",
       "Tetsunori, K., Hiroyuki, A., Study of high magnetic anisotropy media for heat assisted "
       "recording (2008) IEEE Trans. Magn., 44;",
       "similar-title"},
      {"given name written as surname, a short title with its first page",
       "Bakhtin, M.M., Discourse in the Novel (1981) The Dialogic Imagination: Four Essays, pp. "
       "259-422;",
       "Mikhail, B., Discourse in the Novel (1981) The Dialogic Imagination: Four Essays, pp. "
       "259-422. , edited by Michael Holquist;",
       "similar-title"},
      {"given name written as surname, one book",
       "Lave, J., Wenger, E., (1991) Situated Learning: Legitimate Peripheral Participation, , "
       "Cambridge University Press;",
       "Jean, L., Wenger, E., (1991) Situated Learning: Legitimate Peripheral Participation, , "
       "Cambridge: Cambridge University Press;",
       "short-form"},
      {"no author, the title before the year",
       "Tobler, W.R., Smooth pycnophylactic interpolation for geographic regions (1979) Journal "
       "of the American Statistical Association, 74 (367), pp. 519-536;",
       "Smooth pycnophylactic interpolation for geographic regions (1979) Journal of the American "
       "Statistical Association, 74 (367), pp. 519-536;",
       "similar-title"},
      {"one title, the pages of a reprint",
       "Landau, L., Lifshitz, E., (1935) On the theory of the dispersion of magnetic permeability "
       "in "
       "ferromagnetic bodies, Phys. Z. Sowjetunion, 8, pp. 153-169;",
       "Landau, L.D., Lifshitz, E.M., (1935) On the theory of the dispersion of magnetic "
       "permeability in ferromagnetic bodies, Z. Sowjetunion, 8, pp. 101-114;",
       "similar-title"},
  };
  // A row's index plays no part in the expectation, since a fresh Match call sees just these two
  // texts and numbers them from 0.
  for (const auto& c : cases) {
    EXPECT_EQ(Match({c.a, c.b}), std::string("0 exact | 0 ") + c.rule) << c.what;
    // A likeness between a long and a short text could easily be tested from one side alone. The
    // swapped call makes the short form the first text of the work, and the rule name must not
    // change.
    EXPECT_EQ(Match({c.b, c.a}), std::string("0 exact | 0 ") + c.rule) << c.what;
  }
}

// A short form joins a work only when one work fits it; two titled works of
// one author stay apart however a short form would bridge them.
TEST(MatchYear, ShortFormsJoinOnlyTheOneWorkTheyFit) {
  // This article and the next share author, year, journal and volume 73. They are told apart by
  // title and by first page, 155 against 1111.
  const std::string a =
      "Kittel, C., (1948) On the theory of ferromagnetic resonance absorption, Phys. Rev., 73, pp. "
      "155-161;";
  const std::string b =
      "Kittel, C., (1948) Interpretation of anomalous Larmor frequencies, Phys. Rev., 73, pp. "
      "1111-1118;";
  // Without a title or a page, this text agrees with both articles equally well.
  const std::string short_form = "Kittel, C., (1948) Phys. Rev., 73;";
  // With one candidate the short form is unambiguous, so it joins. This is the control for the two
  // calls that follow.
  EXPECT_EQ(Match({a, short_form}), "0 exact | 0 short-form");
  // With two candidates the short form must pick neither. Joining it to the first would be a
  // guess, and joining it to both would merge two articles through it.
  EXPECT_EQ(Match({a, b, short_form}), "0 exact | 1 exact | 2 exact");
  // Here the short form comes first and opens work 0, so the later articles are the ones that
  // could be drawn to it. Both must still open works of their own.
  EXPECT_EQ(Match({short_form, b, a}), "0 exact | 1 exact | 2 exact");
  // Books without volume or page: two titles, one short form of the author's.
  const std::string book1 =
      "Merton, R.K., (1968) Social Theory and Social Structure, , Free Press;";
  // Same author, year and publisher as the first book, so the title is what separates the two.
  const std::string book2 = "Merton, R.K., (1968) The Matthew effect in science, , Free Press;";
  const std::string bare = "Merton, R.K., (1968) Free Press;";
  // The same ambiguity without any numbers: author, year and "Free Press" fit both books, so the
  // bare text becomes work 2.
  EXPECT_EQ(Match({book1, book2, bare}), "0 exact | 1 exact | 2 exact");
  // A book and an article of its author's: "Science" is no short form of "Little Science".
  EXPECT_EQ(Match({"De Solla Price, D.J., Networks of scientific papers (1965) Science, 149, pp. "
                   "510-515;",
                   "de Solla Price, D.J., (1965) Little Science, Big Science, , New York;"}),
            "0 exact | 1 exact");
}

// A chapter cited "in" a book of its author's that is also cited whole goes
// with the book; chapters of other pages, other books, serials and chapters
// without a title that tells stay apart.
TEST(MatchYear, JoinsChaptersWithTheBookTheyAreCitedIn) {
  // The book cited whole: its name stands after the year and no page is given.
  const std::string book = "Labov, W., (1972) Sociolinguistic Patterns, , Oxford: Blackwell;";
  // The same book with its name before the year, where a chapter's title would stand. It must be
  // recognised as the book all the same.
  const std::string under_title =
      "Labov, W., Sociolinguistic Patterns (1972), Philadelphia: University of Pennsylvania Press;";
  // A chapter: its own title before the year, the book's name after it, then the pages. The book's
  // name is the link to the whole book.
  const std::string motivation =
      "Labov, W., The social motivation of a sound change (1972) Sociolinguistic Patterns, pp. "
      "1-42. , Labov W. (Ed), University of Pennsylvania Press, Philadelphia;";
  // Another chapter of the same book, starting at page 43 instead of 1. The book's name is written
  // with a small p here, so the link must not depend on case.
  const std::string stratification =
      "Labov, W., The social stratification of (r) in New York City department stores (1972) "
      "Sociolinguistic patterns, pp. 43-69. , Philadelphia: University of Pennsylvania Press;";
  // Rows hold a list of texts instead of a pair because some outcomes need three. With two
  // chapters and the book, the chapters have different titles and first pages, and it is the book
  // that brings them together.
  const struct {
    const char* what;
    std::vector<std::string> texts;
    // The whole expected result in the order of the texts. In the row of two chapters and the
    // book, the first chapter opens work 0, and the second chapter and the book both report
    // in-book.
    const char* works;
  } cases[] = {
      {"a chapter and the book", {book, motivation}, "0 exact | 0 in-book"},
      {"the book under its title", {under_title, motivation}, "0 exact | 0 in-book"},
      {"two chapters of other pages, both with the book",
       {motivation, stratification, book},
       "0 exact | 0 in-book | 0 in-book"},
      {"the book's name with its subtitle in the chapter",
       {"Labov, W., (1972) Language in the Inner City, , Philadelphia: University of Pennsylvania "
        "Press;",
        "Labov, W., The logic of nonstandard English (1972) Language in the Inner City: Studies in "
        "the Black English Vernacular, pp. 201-240. , Philadelphia: Univ. Penn. Press;"},
       "0 exact | 0 in-book"},
      {"a chapter without the book cited whole stays a work of its own",
       {motivation, stratification},
       "0 exact | 1 exact"},
      {"another author's book of that name",
       {"Trudgill, P., (1972) Sociolinguistic Patterns, , Oxford: Blackwell;", motivation},
       "0 exact | 1 exact"},
      {"a serial is no book",
       {"Smith, J., (2001) Proc. Symposium on Magnetic Media, , IEEE;",
        "Smith, J., Recording at high densities (2001) Proc. Symposium on Magnetic Media, pp. "
        "1-5;",
        "Smith, J., Media noise in thin films (2001) Proc. Symposium on Magnetic Media, pp. "
        "6-9;"},
       "0 exact | 1 exact | 2 exact"},
      {"a one-word chapter title is no book",
       {"Livingston, R.B., Reinforcement (1967) The neurosciences: A study program, pp. 568-576;",
        "Livingston, R.B., Brain circuitry relating to complex behavior (1967) The neurosciences: "
        "A study program, pp. 499-514;"},
       "0 exact | 1 exact"},
      {"the book cited with the first page of another chapter",
       {"Labov, W., (1972) Sociolinguistic Patterns, pp. 183-259;", motivation},
       "0 exact | 1 exact"},
      {"one chapter's title in two books: kept with the book it is cited in",
       {book,
        "Labov, W., The study of language in its social context (1972) Sociolinguistic Patterns, "
        "pp. 183-259. , Philadelphia: University of Pennsylvania Press;",
        "Labov, W., The study of language in its social context (1972) Language and social "
        "context, pp. 283-307. , In P. P. Giglioli (Ed.), Harmondsworth: Penguin;"},
       "0 exact | 0 in-book | 1 exact"},
  };
  // The rows are matched in the order written, so a text's place in its row is part of the
  // expectation.
  for (const auto& c : cases) {
    EXPECT_EQ(Match(c.texts), c.works) << c.what;
  }
  // The user's "apart" holds against the book, and through it against the other chapter.
  Decisions apart;
  // The decision names the two texts in full, exactly as they are passed to Match below.
  apart.KeepApart(motivation, book);
  // Without the decision these three texts form one work, as in the table above. With it,
  // motivation stays alone as work 0, stratification opens work 1 and the book joins that one. Had
  // the refusal covered the named pair alone, motivation could still have come in through
  // stratification.
  EXPECT_EQ(Match({motivation, stratification, book}, Mode::kVariants, apart),
            "0 exact | 1 exact | 1 in-book");
}

// Different works that look alike stay apart.
TEST(MatchYear, KeepsDifferentWorksApart) {
  // Near misses: the two texts of a row agree in much but lack, or contradict, what a join needs.
  // The Chou papers share volume 15 but start at pages 2897 and 2799. The Smith texts share a DOI,
  // yet their volumes are 410 and 412, and that disagreement outweighs the DOI. No rule is listed
  // because none may apply.
  struct {
    const char* what;
    std::string a, b;
  } cases[] = {
      {"two papers of one author in one year and journal",
       "Chou, S.Y., Krauss, P.R., (1997) J. Vac. Sci. Technol., B, 15, pp. 2897-2904;",
       "Chou, S.Y., (1997) J. Vac. Sci. Technol., B, 15, pp. 2799-2803"},
      {"two parts of one title, one author, year and journal",
       "Bertram, H.N., Williams, M., SNR and density limit estimates: A comparison of longitudinal "
       "and perpendicular recording (2000) IEEE Trans. Magn., 36 (1), pp. 4-9",
       "Bertram, H.N., Williams, M., SNR and density limit estimates: Part II (2000) IEEE Trans. "
       "Magn., 36 (1), pp. 10-15"},
      {"a DOI that disagrees with the text",
       "Smith, J., (2001) Nature, 410, pp. 5-9. , DOI 10.1038/35065000",
       "Smith, J., (2001) Nature, 412, pp. 100-104. , DOI 10.1038/35065000"},
      {"anonymous authors, same volume and page", "(2009) Angew. Chem., 121, pp. 100-105",
       "(2009) Chem. Rev., 121, pp. 100-110"},
      {"anonymous in WoS style", "[Anonymous], 2014, J SIGNAL PROCESSING, V5, P10",
       "[Anonymous], 2014, ROBOT BIOL SYST NEW, V5, P10"},
      {"corporate author, two reports",
       "World Health Organization, World health statistics report for the year (2014) Geneva",
       "World Health Organization, Global status report on alcohol and health (2014) Geneva"},
      {"no year: author, volume and page say too little", "Smith, J., Nature, 410, p. 5",
       "Smith J, NATURE, V410, P5"},
      {"same author and title words, different volumes",
       "Smith, J., Magnetic recording at high densities (2001) IEEE Trans. Magn., 37, pp. 1-5",
       "Smith, J., Magnetic recording at high densities (2001) J. Appl. Phys., 89, pp. 1-5"},
      {"a surname one letter apart with other initials, one book name",
       "Cramer, H., (1980) Mathematical Methods of Statistics, , Princeton University Press;",
       "Cramar, J., (1980) Mathematical Methods of Statistics, , Princeton University Press;"},
      {"initials swapped with the surnames, a journal's name alone",
       "Tehrani, S., (1999) IEEE Trans. Magn, 35;", "Silva, T.J., (1999) IEEE Trans. Magn., 35;"},
      {"initials swapped with the surnames, a short title without pages",
       "Smith, J., Data analysis (2001) Oxford University Press;",
       "Jones, S., Data analysis (2001) Oxford University Press;"},
      {"initials swapped with the surnames, a chapter's page in an edited book",
       "Dancey, W.S., (1997) OHIO HOPEWELL COMMUN;",
       "Wymer, D., (1997) OHIO HOPEWELL COMMUN, P153;"},
      {"surnames of one first letter, that letter the initials: no sign of a swap",
       "Adams, A., (2007) Language and Social Relations, , Cambridge University Press;",
       "Allen, A., (2007) Language and Social Relations, , Cambridge University Press;"},
      {"no author, the title before the year, another first page",
       "Tobler, W.R., Smooth pycnophylactic interpolation for geographic regions (1979) Journal "
       "of the American Statistical Association, 74, pp. 519-536;",
       "Smooth pycnophylactic interpolation for geographic regions (1979) Journal of the American "
       "Statistical Association, 74, pp. 530-535;"},
      {"a corporate author and a title it does not spell",
       "World Health Organization, (2014) Bull. World Health Organ., 92, pp. 5-9;",
       "Smith, J., World health statistics organization (2014) Bull. World Health Organ., 92, pp. "
       "5-9;"},
      {"same volume and page, different authors", "Smith, J., (2001) Nature, 410, p. 5",
       "Jones, J., (2001) Nature, 410, p. 5"},
  };
  for (const auto& c : cases) {
    // Both texts must open a work, so the second reads "1 exact". A wrong join would show as "0"
    // followed by the name of the rule that made it, which points to the rule to look at.
    EXPECT_EQ(Match({c.a, c.b}), "0 exact | 1 exact") << c.what;
  }
}

// The three modes: raw text, folded text, all rules.
TEST(MatchYear, ModesCompareMoreOrLess) {
  // The fourth text repeats the first byte for byte. The second differs from it in case and
  // punctuation, and the third is a WoS form that has lost the last page, 9.
  std::vector<std::string> texts = {
      "Smith, J., (2001) Nature, 410, pp. 5-9;",
      "SMITH J (2001) NATURE 410 PP 5 9",
      "Smith J, 2001, NATURE, V410, P5",
      "Smith, J., (2001) Nature, 410, pp. 5-9;",
  };
  // Raw comparison finds just the repeated text. It reports "text" although its work was opened
  // three places earlier.
  EXPECT_EQ(Match(texts, Mode::kNone), "0 exact | 1 exact | 2 exact | 0 text");
  // Folding removes case and punctuation, so the second text now joins. The third still differs in
  // its words: V410 and P5, and no last page.
  EXPECT_EQ(Match(texts, Mode::kExact), "0 exact | 0 text | 1 exact | 0 text");
  // With the other rules on, author, volume 410 and first page 5 bring in the third text as well.
  EXPECT_EQ(Match(texts, Mode::kVariants), "0 exact | 0 text | 0 volume-page | 0 text");
  // An empty year is valid input and gives an empty result.
  EXPECT_EQ(Match({}, Mode::kVariants), "");
}

// A refusal holds through chains of joins: a text without volume or page can
// join either of two works whose volumes differ, but never both, and which one
// it joins depends on the order of the texts alone.
TEST(MatchYear, RefusalHoldsThroughChains) {
  // The first and third texts have the same author and title but volumes 71 and 72, so they may
  // not share a work. The second has neither volume nor page and contradicts neither of them.
  const std::string a = "Lee, K., Spin waves in thin films (2005) Phys. Rev. B, 71, p. 100";
  const std::string b = "Lee, K., Spin waves in thin films (2005)";
  const std::string c = "Lee, K., Spin waves in thin films (2005) Phys. Rev. B, 72, p. 200";
  // The middle text goes to work 0 by its title. The third has that title too, but the work
  // already holds volume 71, so volume 72 is refused. Checking it against the middle text alone
  // would let it in.
  EXPECT_EQ(Match({a, b, c}), "0 exact | 0 title | 1 exact");
  // The mirror image: volume 72 now comes first, so the text without numbers goes there and volume
  // 71 is left out.
  EXPECT_EQ(Match({c, b, a}), "0 exact | 0 title | 1 exact");
  // When both works exist before the undecided text, it goes to the earlier one.
  EXPECT_EQ(Match({a, c, b}), "0 exact | 1 exact | 0 title");
  // A later text of the same key still finds the group it may join.
  const std::string c2 = "Lee, K., Spin waves in thin films (2005) Phys Rev B, 72, pp. 200-210";
  // The first text with this title is in a work that refuses volume 72. The search must go on past
  // it to work 1, where volume 72 and first page 200 agree.
  EXPECT_EQ(Match({a, c, c2}), "0 exact | 1 exact | 1 volume-page");
  const std::string c3 = "Lee, K., Spin waves in thin films (2005) Phys Rev B, 72";
  // Without a page the volume-page rule cannot apply, so the title makes the join. Volume 72 still
  // rules out work 0.
  EXPECT_EQ(Match({a, c, c3}), "0 exact | 1 exact | 1 title");

  // Across rules: a1 and b1 share a DOI; b1's title would bring in d1, whose
  // volume differs from a1's. The DOI is looked at first, whatever the order.
  const std::string a1 = "Lee, K., (2005) Phys. Rev. B, 71, p. 100. , DOI 10.1103/PhysRevB.71.100";
  const std::string b1 = "Lee, K., Spin waves in thin films (2005). , DOI 10.1103/PhysRevB.71.100";
  const std::string d1 = "Lee, K., Spin waves in thin films (2005) Phys. Rev. B, 72, p. 200";
  // The DOI puts the second text with volume 71. The third then has the second's title but meets
  // volume 71 in that work and is refused.
  EXPECT_EQ(Match({a1, b1, d1}), "0 exact | 0 doi | 1 exact");
  // The title match now comes first in the list, and a text-by-text pass would put the second text
  // with volume 72. Since the DOI goes first, the second opens work 1 and the last joins it there
  // by "doi".
  EXPECT_EQ(Match({d1, b1, a1}), "0 exact | 1 exact | 1 doi");
}

// Works are numbered by their first text; each text's rule is that of the
// join by which it was reached from the first text of its work.
TEST(MatchYear, NumbersWorksByFirstTextAndNamesTheRuleOfEachText) {
  // Joins and new works are interleaved here, so that a number taken from the position in the
  // list, or from the previous text, would show up as wrong.
  std::vector<std::string> texts = {
      "Other, A., (1999) X, 1, p. 1",                                                   // work 0
      "Chou, S.Y., Imprint of 25-nm vias and trenches (1996) Science, 272, pp. 85-87",  // work 1
      "Chou SY, 1996, SCIENCE, V272, P85, DOI 10.1126/science.272.5258.85",             // vp with 1
      "Chou, S.Y., (1996) Science, 272, p. 90. , DOI 10.1126/SCIENCE.272.5258.85",  // doi with 2
      "CHOU, S.Y., IMPRINT OF 25-NM VIAS AND TRENCHES (1996) SCIENCE, 272, PP. 85-87",  // text
      "Other, A., (1999) X, 2, p. 1",                                                   // work 2
  };
  // The fifth text returns to work 1 after work 2 was opened, because it equals the second text
  // once case is folded. The last shares author and year with the first, but volume 2 against 1
  // keeps it apart, and it takes the next free number, 3.
  EXPECT_EQ(Match(texts), "0 exact | 1 exact | 1 volume-page | 2 exact | 1 text | 3 exact");
  // The fourth shares the third's DOI, but its first page (90) differs from
  // that of their work (85): it stays a work of its own.
}

// The same texts in the same order give the same works, run after run, and a
// large year with many keys shared by chance stays consistent: no work holds
// two different volumes or two different first pages.
TEST(MatchYear, IsDeterministicAndNeverMixesVolumes) {
  std::vector<std::string> texts;
  // The fields repeat with periods 7, 5 and 11, so authors, volumes and pages meet in many
  // combinations while a given text can be worked out from its index.
  for (int i = 0; i < 3000; ++i) {
    // One title has one first page: a title alone may join different pages.
    int author = i % 7, volume = i % 5, page = i % 11, title = page;
    // For i = 7 the parts give "Author0, A., Words of title number 7 here (2001) Journal, 2, p. 7
    // #7". Title, volume, page and DOI are left out at different intervals, so many texts are
    // incomplete and could bridge two works.
    std::string t = "Author" + std::to_string(author) + ", A., ";
    if (i % 3 != 0) t += "Words of title number " + std::to_string(title) + " here ";
    t += "(2001) Journal";
    if (i % 4 != 0) t += ", " + std::to_string(volume);
    if (i % 5 != 0) t += ", p. " + std::to_string(page);
    // DOIs are shared across unrelated texts: 0 and 391 both get the suffix 0, though their
    // authors are Author0 and Author6.
    if (i % 17 == 0) t += ". , DOI 10.1000/" + std::to_string(i % 23);
    // The index at the end keeps any two texts from being equal byte for byte.
    texts.push_back(t + " #" + std::to_string(i));
  }
  auto members = MatchYear(Texts(texts), Mode::kVariants);
  // The groupings of two separate runs are compared, so a result that depended on anything but the
  // texts and their order could show here.
  EXPECT_EQ(Groups(members), Groups(MatchYear(Texts(texts), Mode::kVariants)));
  // Indexed by work number, with -1 until a text of that work states a value. There cannot be more
  // works than texts, so this size is enough.
  std::vector<int> volume_of(texts.size(), -1), page_of(texts.size(), -1);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // This must stop the test rather than just record a failure, because the number is used as an
    // index right below.
    ASSERT_LT(members[i].work, texts.size());
    // The same condition as when the text was built: a text that states no volume has nothing to
    // contradict and is skipped.
    if (i % 4 != 0) {
      int& v = volume_of[members[i].work];
      // The first stated volume fixes the value for the work, and later members are held to it.
      // Two texts that meet through one without a volume are therefore compared too.
      if (v == -1) v = static_cast<int>(i % 5);
      EXPECT_EQ(v, static_cast<int>(i % 5)) << texts[i];
    }
    // Pages were left out under a condition of their own, so a text may be checked for its page
    // and not its volume, or the other way round.
    if (i % 5 != 0) {
      int& p = page_of[members[i].work];
      if (p == -1) p = static_cast<int>(i % 11);
      EXPECT_EQ(p, static_cast<int>(i % 11)) << texts[i];
    }
  }
  // Numbered by first text: a work's number is at most one above the largest before it.
  std::size_t next = 0;
  for (const auto& m : members) {
    // Here next is the number of works met so far. After works 0 and 1 it is 2, so a text may go
    // back to 0 or 1 or open 2, but a 3 would mean a skipped number.
    ASSERT_LE(m.work, next);
    // A text that opens a work was not reached by any join, so it must report "exact".
    if (m.work == next) {
      EXPECT_EQ(m.rule, "exact");
      ++next;
    }
  }
}

}  // namespace
}  // namespace refyears::match

namespace refyears::match {
namespace {

// Texts cut anywhere, of odd bytes and shapes, in one year: every text gets a
// work, the same on a second run, and (under the sanitizers) nothing reads out
// of bounds.
TEST(MatchYear, TakesAnyBytes) {
  // Pieces of real references mixed with fragments that break assumptions: unclosed parentheses, a
  // year with a letter, empty fields, a very long word, and UTF-8 sequences that are whole, cut
  // short or a lone lead byte. The piece with a zero byte is given its length, since a plain
  // literal would end at that byte.
  const std::vector<std::string> pieces = {"Landau, L.D., ",
                                           "(1935) ",
                                           "Phys. Z. Sowjetunion, ",
                                           "8, ",
                                           "pp. 153-169",
                                           ";",
                                           "\xE2\x80\x93",
                                           "\xC3",
                                           "\xE2\x80",
                                           "[No title available] ",
                                           "undefined, ",
                                           ", , ",
                                           "V12, P",
                                           "DOI 10.1000/",
                                           "De Solla Price, D.J., ",
                                           "HEBB, D.O., (1949) ORG BEHAV",
                                           std::string(300, 'x'),
                                           "a b c d e f g h i j k l m n o p q r s t u v w x y z ",
                                           "(",
                                           "2001a)",
                                           "Jr., ",
                                           "et al., ",
                                           std::string("\x00\x01", 2),
                                           "A-240, ",
                                           "E98-C (6), "};
  std::vector<std::string> texts;
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  std::uint32_t state = 12345;
  for (int i = 0; i < 3000; ++i) {
    std::string t;
    for (int k = 0; k < 6; ++k) {
      // Unsigned arithmetic wraps around by definition, so the multiplication is well defined.
      state = state * 1103515245u + 12345u;
      // The lowest bits of such a generator repeat after very few steps, the last one simply
      // alternating, so they are shifted out before the remainder is taken.
      t += pieces[(state >> 8) % pieces.size()];
    }
    state = state * 1103515245u + 12345u;
    // Cuts the text to at most 259 bytes, possibly in the middle of a piece or of a character, and
    // possibly to nothing. The minimum keeps resize from lengthening a short text with zero bytes.
    t.resize(std::min<std::size_t>(t.size(), (state >> 8) % 260));
    texts.push_back(t);
  }
  const auto members = MatchYear(Texts(texts), Mode::kVariants);
  // Even an empty or unreadable text must get its entry, since results are matched to texts by
  // position.
  ASSERT_EQ(members.size(), texts.size());
  for (const auto& m : members) EXPECT_LT(m.work, texts.size());
  // Malformed input must be grouped as repeatably as clean input; a read of stray memory could
  // also show up as a difference here.
  EXPECT_EQ(Groups(members), Groups(MatchYear(Texts(texts), Mode::kVariants)));
}

}  // namespace
}  // namespace refyears::match
