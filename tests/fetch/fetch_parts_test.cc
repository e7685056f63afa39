// The pieces of refyears-fetch that need no server: the forms of IDs, what a
// try's answer leads to, the masking of the key, the state file, the files
// that grow by whole calls, and the progress line.
#include <gtest/gtest.h>

#include <sstream>

#include "fetch/api_urls.h"
#include "fetch/append_file.h"
#include "fetch/fetch_state.h"
#include "fetch/progress.h"
#include "fetch/retry.h"
#include "fetch/work_ids.h"
#include "support/support.h"

namespace refyears::fetch {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// Calls each piece directly with fixed input, the clock included, so that no result hangs on the
// network or the time of day. Most tests walk a table of cases and name the failing row in a
// trace. The state file and the growing files belong together: the state keeps the byte counts,
// and a file is reopened at such a count. Those two tests work on real files in a scratch folder
// of their own.
TEST(WorkIds, EveryFormOfAnIdBecomesOneKey) {
  // An empty `work` or `doi` means that the function for that kind refuses the text. Work IDs come
  // out with a capital W, DOIs in lower case, so that two spellings of one work compare equal.
  struct Case {
    const char* text;
    const char* work;
    const char* doi;
  } cases[] = {
      {"https://openalex.org/W2741809807", "W2741809807", ""},
      {"http://openalex.org/works/w2741809807", "W2741809807", ""},
      {"openalex.org/W12", "W12", ""},
      {"W12", "W12", ""},
      {"W", "", ""},
      {"W12x", "", ""},
      {"A5025254214", "", ""},
      {"https://openalex.org/A5025254214", "", ""},
      {"https://doi.org/10.21873/INVIVO.11951", "", "10.21873/invivo.11951"},
      {"http://dx.doi.org/10.1000/x", "", "10.1000/x"},
      {"DOI:10.1000/x", "", "10.1000/x"},
      {"10.1002/(SICI)1097-4636(199601)30:1<1::AID-JBM1>3.0.CO;2-A", "",
       "10.1002/(sici)1097-4636(199601)30:1<1::aid-jbm1>3.0.co;2-a"},
      {"10.1000", "", ""},
      {"10./x", "", ""},
      {"10.1000/", "", ""},
      {"10.10a0/x", "", ""},
      {"10.1000/a b", "", ""},
      {"11.1000/x", "", ""},
  };
  // Both functions see every text, so a row also proves that a DOI is not taken for a work ID, nor
  // the other way round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ShortWorkId(c.text), c.work);
    EXPECT_EQ(NormalDoi(c.text), c.doi);
  }
}

// The answer of one try, and what follows: kept, a wait (scaled), or a stop.
TEST(Judge, EachAnswerLeadsToKeepWaitOrStop) {
  const std::time_t now = 1'700'000'000;
  // The scale halves every wait: tries 1, 2 and 3 back off 1, 2 and 4 s, which the table expects
  // as 0.5, 1 and 2, and a Retry-After of 30 becomes 15. The 86400 s row lies above the limit of
  // 100 with or without the scale.
  RetrySettings settings{.tries = 4, .max_wait_seconds = 100, .wait_scale = 0.5};
  // `wait` is the time after scaling, and `cause` only a part of the expected text. A 403 is tried
  // again only when it brings a Retry-After, whereas a 429 without one falls back to the backoff.
  // Where a body has both "error" and "message", the message is told.
  struct Case {
    long status;
    const char* retry_after;
    const char* body;
    bool readable;
    int try_number;
    Verdict::Kind kind;
    double wait;
    const char* cause;
  } cases[] = {
      {200, "", "{}", true, 1, Verdict::kAccept, 0, ""},
      {200, "", "{\"res", false, 1, Verdict::kWait, 0.5, "no whole page of works"},
      {200, "", "{\"res", false, 4, Verdict::kStop, 0, "no whole page of works (4 tries)"},
      {0, "", "", false, 3, Verdict::kWait, 2, "timed out"},
      {500, "", "{\"error\":\"Internal\"}", false, 2, Verdict::kWait, 1, "HTTP 500: Internal"},
      {503, "", "<html>busy\nnow</html>", false, 1, Verdict::kWait, 0.5,
       "HTTP 503: <html>busy now</html>"},
      {429, "30", "{\"message\":\"Slow down\"}", false, 1, Verdict::kWait, 15,
       "HTTP 429: Slow down"},
      {429, "", "", false, 2, Verdict::kWait, 1, "HTTP 429"},
      {429, "30", "", false, 4, Verdict::kStop, 0, "HTTP 429 (4 tries)"},
      {429, "86400", "", false, 1, Verdict::kStop, 0, "asks to wait 86400 s, longer than"},
      {403, "5", "", false, 1, Verdict::kWait, 2.5, "HTTP 403"},
      {403, "", "{\"error\":\"Invalid API key\"}", false, 1, Verdict::kStop, 0,
       "HTTP 403: Invalid API key"},
      {400, "", "{\"error\":\"Invalid query\",\"message\":\"no such filter\"}", false, 1,
       Verdict::kStop, 0, "HTTP 400: no such filter"},
      {404, "", "", false, 1, Verdict::kStop, 0, "HTTP 404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    // Status 0 stands for a transfer that brought no HTTP answer, so only then is there a failure
    // text to report.
    HttpAnswer answer{.status = c.status,
                      .body = c.body,
                      .retry_after = c.retry_after,
                      .failure = c.status == 0 ? "Operation timed out" : ""};
    // The try number counts from 1 and includes the try just made: with four tries allowed, a
    // fault on try 4 stops instead of waiting.
    const Verdict verdict = Judge(answer, c.readable, c.try_number, settings, now);
    EXPECT_EQ(verdict.kind, c.kind);
    EXPECT_DOUBLE_EQ(verdict.wait_seconds, c.wait);
    EXPECT_NE(verdict.cause.find(c.cause), std::string::npos) << verdict.cause;
  }
}

TEST(Judge, RetryAfterIsSecondsOrADate) {
  // Dates are measured against this moment: 07:28:30 is 30 s ahead, and 07:00:00, already past,
  // gives 0 and not a negative wait.
  const std::time_t now = 1445412480;  // Wed, 21 Oct 2015 07:28:00 GMT
  EXPECT_EQ(RetryAfterSeconds("120", now), 120);
  EXPECT_EQ(RetryAfterSeconds("0", now), 0);
  EXPECT_EQ(RetryAfterSeconds("Wed, 21 Oct 2015 07:28:30 GMT", now), 30);
  EXPECT_EQ(RetryAfterSeconds("Wed, 21 Oct 2015 07:00:00 GMT", now), 0);
  // A number too large is capped, so it still reads as a very long wait; -1 is kept for values
  // that give no time at all.
  EXPECT_EQ(RetryAfterSeconds("99999999999999999999", now), 1e9);
  EXPECT_EQ(RetryAfterSeconds("soon", now), -1);
  EXPECT_EQ(RetryAfterSeconds("", now), -1);
  EXPECT_EQ(RetryAfterSeconds("-5", now), -1);
  // The wait doubles with each try, 1, 2, 4 s and so on, up to a ceiling of 60 s.
  EXPECT_EQ(Backoff(1), 1);
  EXPECT_EQ(Backoff(3), 4);
  EXPECT_EQ(Backoff(50), 60);
}

TEST(ApiUrls, TheKeyIsSentEncodedAndMaskedInWhatIsShown) {
  // Both values hold characters with a meaning in a query string: a raw "&" in the key would begin
  // a new parameter, and a raw "+" in the address may be read as a blank.
  ApiUrls urls("http://127.0.0.1:1", "me+you@example.org", "k&y=1");
  const std::string page = urls.CitingPage("publication_year:2020,type:article", "tree rings", "*");
  EXPECT_EQ(page,
            std::string("http://127.0.0.1:1/works?per_page=100&filter=publication_year:2020,type:"
                        "article&search=tree%20rings&select=") +
                kCitingFields + "&cursor=%2A&mailto=me%2Byou%40example.org&api_key=k%26y%3D1");
  // The key occurs here twice, encoded inside the URL and raw after it; both forms must be masked,
  // as a message may repeat either.
  EXPECT_EQ(urls.Mask(page + " k&y=1"), urls.Mask(page).substr(0) + " ***");
  EXPECT_EQ(urls.Mask(page).find("k%26y"), std::string::npos);
  EXPECT_NE(urls.Mask(page).find("api_key=***"), std::string::npos);
  // The page size equals the number of IDs asked for, two here, so one page can hold the whole
  // batch.
  EXPECT_EQ(urls.Batch("openalex", {"W1", "W2"}, kCitedFields),
            std::string("http://127.0.0.1:1/works?filter=openalex:W1%7CW2&per_page=2&select=") +
                kCitedFields + "&mailto=me%2Byou%40example.org&api_key=k%26y%3D1");
  // In the path the DOI keeps its slash and comma, and only the blank is encoded.
  EXPECT_EQ(ApiUrls("https://x", "", "").SingleDoi("10.1/a,b c", "id"),
            "https://x/works/doi:10.1/a,b%20c?select=id");
  EXPECT_EQ(ApiUrls("https://x", "", "").Mask("text"), "text");
}

TEST(FetchState, ARoundTripKeepsEveryValueAndADamagedFileIsNamed) {
  ScratchDir dir;
  FetchState state;
  // The state file holds one "name value" pair a line, so a line break inside the query must be
  // escaped to survive; the percent sign tests the escape character itself.
  state.query = "filter=a:b,c\nsearch=50% of \"x\"";
  state.phase = FetchState::Phase::kCited;
  state.cursor = "IlsxMDAu=";
  state.citing_calls = 7;
  state.citing_count = 1234;
  state.per_page = 100;
  state.works = 700;
  state.works_bytes = 1234567;
  state.citing_missing = 2;
  state.cited_ids = 4213;
  state.cited_calls = 12;
  state.cited = 1190;
  state.cited_bytes = 345678;
  state.cited_missing = 10;
  std::string error;
  ASSERT_TRUE(WriteState(dir.File("fetch-state"), state, error)) << error;
  // The temporary file must be gone once the write has succeeded.
  EXPECT_FALSE(testing::FileExists(dir.File("fetch-state.tmp")));
  FetchState back;
  ASSERT_TRUE(ReadState(dir.File("fetch-state"), back, error)) << error;
  EXPECT_EQ(back.query, state.query);
  EXPECT_EQ(back.phase, state.phase);
  EXPECT_EQ(back.cursor, state.cursor);
  EXPECT_EQ(std::vector<uint64_t>({back.citing_calls, back.works, back.works_bytes,
                                   back.citing_missing, back.cited_ids, back.cited_calls,
                                   back.cited, back.cited_bytes, back.cited_missing}),
            std::vector<uint64_t>({7, 700, 1234567, 2, 4213, 12, 1190, 345678, 10}));
  EXPECT_EQ(back.citing_count, 1234);

  // The damaged cases are cut from a state really written. Their search texts must match the
  // values set above: if one is not found, replace() throws std::out_of_range.
  const std::string whole = ReadFile(dir.File("fetch-state"));
  // The first two cases lack the opening that marks a state file. The others keep it and break one
  // thing each: a missing end, an unknown phase, a letter in a number, and a percent sign without
  // two hex digits.
  struct Case {
    std::string bytes;
    const char* told;
  } cases[] = {
      {"", "not a state of refyears-fetch"},
      {"works 1\n", "not a state of refyears-fetch"},
      {whole.substr(0, whole.find("cited_missing")), "damaged"},
      {std::string(whole).replace(whole.find("phase cited"), 11, "phase later"), "damaged"},
      {std::string(whole).replace(whole.find("works 700"), 9, "works 7x0"), "damaged"},
      {std::string(whole).replace(whole.find("cursor "), 7, "cursor %G"), "damaged"},
  };
  for (const Case& c : cases) {
    WriteFile(dir.File("bad"), c.bytes);
    EXPECT_FALSE(ReadState(dir.File("bad"), back, error));
    EXPECT_EQ(error, dir.File("bad") + ": " +
                         (std::string(c.told) == "damaged" ? "the state of the fetch is damaged"
                                                           : c.told));
  }
}

// Bytes beyond what the state counts (a call cut by a kill) are dropped; a
// file shorter than the state says is refused, never padded.
TEST(AppendFile, OpensAtTheLastWholeCall) {
  ScratchDir dir;
  // Two whole lines of 8 bytes and a cut one. Opening at 8 drops the second line too, whole as it
  // is, because the count decides and not the line breaks.
  WriteFile(dir.File("works.jsonl"), "{\"a\":1}\n{\"b\":2}\n{\"b\":");
  AppendFile file;
  std::string error;
  ASSERT_TRUE(file.Open(dir.File("works.jsonl"), 8, error)) << error;
  ASSERT_TRUE(file.Append("{\"c\":3}\n", error)) << error;
  // Read while `file` is still open, so Append must have handed its bytes to the system by the
  // time it returns.
  EXPECT_EQ(ReadFile(dir.File("works.jsonl")), "{\"a\":1}\n{\"c\":3}\n");
  EXPECT_EQ(file.size(), 16u);
  AppendFile shorter;
  EXPECT_FALSE(shorter.Open(dir.File("works.jsonl"), 17, error));
  EXPECT_NE(error.find("holds 16 bytes, fewer than the 17 the fetch state counts"),
            std::string::npos)
      << error;
  // The refused Open must leave the file as it was.
  EXPECT_EQ(ReadFile(dir.File("works.jsonl")), "{\"a\":1}\n{\"c\":3}\n");
}

TEST(Progress, TheChangingLineIsForATerminalOnly) {
  std::ostringstream log, terminal;
  {
    // The inner block ends before the output is compared, because the destructor of Progress
    // erases the last changing line; that is the final "\r\033[K" expected below.
    Progress off(log, false), on(terminal, true);
    for (Progress* progress : {&off, &on}) {
      progress->Show("call 1 of 3");
      progress->Say("OpenAlex finds 3 citing works");
      progress->Show("call 2 of 3");
    }
  }
  EXPECT_EQ(log.str(), "OpenAlex finds 3 citing works\n");
  EXPECT_EQ(terminal.str(),
            "\r\033[Kcall 1 of 3\r\033[KOpenAlex finds 3 citing works\n\r\033[Kcall 2 of 3"
            "\r\033[K");
  EXPECT_EQ(Calls(1), "1 call");
  EXPECT_EQ(Calls(1234), "1,234 calls");
  EXPECT_EQ(Seconds(0.01), "0.01");
  EXPECT_EQ(Seconds(2.5), "2.5");
  EXPECT_EQ(Seconds(3600), "3600");
}

}  // namespace
}  // namespace refyears::fetch
