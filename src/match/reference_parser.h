// One cited-reference text in the parts the matcher compares. Where each
// part stands is the library's reading of the written text
// (reference/written_reader.h, which lists the shapes read); here the parts
// are folded (see fold.h) and the words of the title and the source taken.
// A part the text does not show stays empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace refyears::match {

struct ParsedReference {
  std::string surname;     // first author's surname, or a corporate author's whole name
  std::string initials;    // first author's initials or given names; empty for corporate authors
  bool anonymous = false;  // no author, or "Anonymous", "Anon", "[Anonymous]"
  bool corporate = false;  // an author without initials: an organisation or a bare name
  int year = 0;            // 0 when the text shows no year
  std::vector<std::string> title_words;   // the first four significant words of the title
  std::vector<std::string> title_tokens;  // its significant words, up to 12
  std::string source;
  std::vector<std::string> source_tokens;  // the source's words but stop words, letters kept
  std::string volume;
  std::string first_page;  // without the letters before its first digit ("L1" is "1")
  std::string doi;         // "10.<registrant>/<suffix>", ASCII lower case
};

ParsedReference ParseReference(std::string_view text);
// The same into `*reference`, whose buffers are reused: no allocation per
// text once they have grown.
void ParseReferenceInto(std::string_view text, ParsedReference* reference);

// The DOI in `text`, lower case, or "" when there is none or when it runs to
// the end of a text long enough to have been cut (so may be incomplete).
std::string FindDoi(std::string_view text);

}  // namespace refyears::match
