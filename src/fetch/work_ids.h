// The IDs of works as OpenAlex and its users write them.
//
//   ShortWorkId("https://openalex.org/W2741809807") == "W2741809807"
//   ShortWorkId("w2741809807") == "W2741809807"     ShortWorkId("A5025254214") == ""
//   NormalDoi("https://doi.org/10.1000/ABC") == "10.1000/abc"
//   NormalDoi("doi:10.1000/abc") == "10.1000/abc"   NormalDoi("10.1000") == ""
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace refyears::fetch {

// "W" and the digits of an OpenAlex work ID in any of its forms (the URL, with
// or without the scheme, or bare, in either case); "" when it is none.
std::string ShortWorkId(std::string_view text);

// A DOI as "10.prefix/suffix" in lower case (DOIs are case-insensitive), from
// the bare form, "doi:", or a doi.org URL; "" when it is none.
std::string NormalDoi(std::string_view text);

// The citing works named by a file of IDs, each once, in the file's order.
struct IdList {
  std::vector<std::string> works;  // short OpenAlex IDs
  std::vector<std::string> dois;   // normal DOIs
};

// Reads a file with one DOI or OpenAlex ID a line; blank lines and lines
// beginning with '#' are skipped. False with `error` naming the file (and the
// line) when it cannot be read or a line is neither.
bool ReadIdFile(const std::string& path, IdList& ids, std::string& error);

}  // namespace refyears::fetch
