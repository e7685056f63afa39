// The in-process fuzz entries in the ordinary build: every input kept from
// fuzzing (tests/fuzz/cases/<target>/) and a few hostile inputs go through
// the same entry the fuzz target calls, and each must be handled soundly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "entries.h"
#include "support/support.h"

namespace refyears::fuzz {
namespace {

// Returns an empty string when the entry handled the input soundly, otherwise the fault as text.
// An unknown target name also gives text, so a misspelt name fails the test instead of passing
// unrun.
std::string RunEntry(const std::string& target_name, const std::string& input) {
  const Target* target = FindTarget(target_name);
  if (target == nullptr) return "no fuzz target " + target_name;
  return target->run(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

// Inputs at the edges every reader meets: nothing, a cut gzip stream, a
// record cut off, a table cut off.
TEST(FuzzEntries, HostileInputsAreHandledSoundly) {
  const std::string sep(kTableSeparator);
  const struct {
    const char* target;
    std::string input;
  } cases[] = {
      {"scopus-csv", ""},
      {"scopus-csv", "\x1f\x8b\x08\x00"},
      {"scopus-csv", "Authors,Title,Year,References\n\"A.,\"T\",2001,\"B, C., (1999) X"},
      {"scopus-ris", "TY  - JOUR\r\nTI  - T\r\nN1  - References: "},
      {"wos-plain", "FN Clarivate\nVR 1.0\nPT J\nCR Marx W, 2014, J"},
      {"wos-tab", "PT\tAU\tCR\nJ\tMarx W\t"},
      {"openalex", "[{\"id\":\"W1\",\"referenced_works\":[\"W1\""},
      {"crossref", "{\"message\":{\"items\":[{\"DOI\":\"10.1/x\",\"reference\":[{"},
      {"bibtex", "@article{a,\n  Cited-References = {{Marx W, 2014"},
      {"layouts", "Kang W., Huang Y., Proc. IEEE, 104, pp. 2040-2061, (2016); (("},
      {"reference", "(2009) Angew. Chem., 121, DOI 10."},
      {"tables", ""},
      {"tables", std::string("\x83", 1) + sep + sep + sep},
  };
  for (const auto& c : cases) {
    // EXPECT rather than ASSERT, so one fault does not keep the remaining cases from running.
    EXPECT_EQ(RunEntry(c.target, c.input), "") << c.target << " on " << c.input;
  }
}

struct KeptCase {
  std::string target;
  std::string path;
};

// Called while GoogleTest registers its tests, before the first one runs. Because the iterators
// take an error code, a cases folder that cannot be opened gives an empty list instead of an
// exception.
std::vector<KeptCase> KeptCases() {
  std::vector<KeptCase> cases;
  std::error_code error;
  const std::string root = testing::SourceDir() + "/tests/fuzz/cases";
  for (const auto& folder : std::filesystem::directory_iterator(root, error)) {
    if (!folder.is_directory()) continue;  // the run's own cases
    for (const auto& entry : std::filesystem::directory_iterator(folder.path(), error)) {
      if (entry.is_regular_file()) {
        // The folder's name selects the entry: a file in "cases/bibtex" runs through the target
        // "bibtex", so each folder must bear a name that FindTarget knows.
        cases.push_back({folder.path().filename().string(), entry.path().string()});
      }
    }
  }
  // Directory iteration has no specified order; sorting by path keeps the order of the tests the
  // same between runs.
  std::sort(cases.begin(), cases.end(),
            [](const KeptCase& a, const KeptCase& b) { return a.path < b.path; });
  return cases;
}

class KeptFuzzCase : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptFuzzCase, IsHandledSoundly) {
  std::ifstream in(GetParam().path, std::ios::binary);
  // Stops here if the file cannot be opened, since it would otherwise be read as an empty input,
  // which is a valid case of its own.
  ASSERT_TRUE(in) << GetParam().path;
  const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(RunEntry(GetParam().target, input), "") << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Kept, KeptFuzzCase, ::testing::ValuesIn(KeptCases()),
                         [](const auto& info) {
                           // The stem drops the extension, and GoogleTest rejects duplicate names,
                           // so files of one folder must differ in more than extension or
                           // punctuation: "a-1.txt" and "a_1.bin" under "bibtex" would both become
                           // "bibtex_a_1".
                           std::string name = std::filesystem::path(info.param.path).stem();
                           std::string label = info.param.target + "_" + name;
                           // Test names may hold only letters, digits and underscores, so
                           // "wos-tab" becomes "wos_tab".
                           for (char& c : label) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return label;
                         });
// Without this, GoogleTest reports a failure when there are no kept inputs.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeptFuzzCase);

}  // namespace
}  // namespace refyears::fuzz
