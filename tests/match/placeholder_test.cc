/*
 * Pins down, through one table of reference texts, where a bare year, filler or repository name
 * ends and a citable work begins.
 */
#include "match/placeholder.h"

#include <gtest/gtest.h>

namespace refyears::match {
namespace {

// Near pairs mark the boundary: "(2018) Arxiv;" is a placeholder until "Smith, J., " precedes it,
// and "Anonymous, (2014);" is one until a title follows.
TEST(IsPlaceholder, TellsTextsThatNameNoWork) {
  struct {
    const char* text;
    bool placeholder;
  } cases[] = {
      {"(2021);", true},
      {"(2021)", true},
      {"", true},
      {"undefined, (2023);", true},
      {"(2023) undefined;", true},
      {"[No title available] (2019);", true},
      {"NA, (2020) NA;", true},
      {"Anonymous, (2014);", true},
      {"(2018) Arxiv;", true},  // a repository alone names no work
      {"(2020) In press;", true},
      {"(2021) arXiv preprint arXiv:2101.00042;", false},  // its number names the preprint
      {"Smith, J., (2018) Arxiv;", false},
      {"(2019) Oxford University Press;", false},
      {"Anonymous, (2014) World Health Report;", false},
      {"Smith, J., (2020) [No title available];", false},
      {"Hebb, D.O., (1949) The Organization of Behavior;", false},
      {"(2009) Angew. Chem., 121, pp. 10093-10097;", false},
      {"(2021) 2021;", false},  // two numbers: something more than its year
  };
  // A failing row does not stop the loop, and the streamed text tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(IsPlaceholder(c.text), c.placeholder) << c.text;
}

}  // namespace
}  // namespace refyears::match
