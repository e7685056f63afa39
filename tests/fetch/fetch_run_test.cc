// refyears-fetch against the stand-in OpenAlex server on 127.0.0.1: the pages
// of citing works, the batches of cited works, the faults of a real network,
// and a fetch stopped and run again.
#include <gtest/gtest.h>
#include <signal.h>
#include <simdjson.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "fetch/api_urls.h"
#include "fetch/loopback_server.h"
#include "fetch/work_ids.h"

namespace refyears::testing {
namespace {

using fetch::ShortWorkId;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// What the corpus's first `works` works are: their IDs, and the distinct
// works they cite, as the fetch must find them.
struct CorpusView {
  std::vector<std::string> ids;
  std::vector<std::string> dois;
  std::set<std::string> cited;
  int64_t references = 0;  // referenced_works_count, summed
};

CorpusView ReadCorpus(int works) {
  CorpusView view;
  simdjson::dom::parser parser;
  simdjson::dom::array array = parser.load(FreeCorpusWorks()).get_array();
  for (simdjson::dom::element work : array) {
    if (static_cast<int>(view.ids.size()) == works) break;
    view.ids.push_back(ShortWorkId(std::string_view(work["id"])));
    std::string_view doi;
    view.dois.push_back(work["doi"].get_string().get(doi) ? "" : std::string(doi));
    view.references += int64_t(work["referenced_works_count"]);
    for (simdjson::dom::element cited : work["referenced_works"].get_array()) {
      view.cited.insert(ShortWorkId(std::string_view(cited)));
    }
  }
  return view;
}

// The works of a JSON Lines file by short ID, each line checked to be one
// JSON object.
std::vector<std::string> IdsOf(const std::string& jsonl) {
  std::vector<std::string> ids;
  simdjson::dom::parser parser;
  for (const std::string& line : Lines(jsonl)) {
    simdjson::dom::element work;
    EXPECT_FALSE(parser.parse(line).get(work)) << line.substr(0, 200);
    std::string_view id;
    if (!work["id"].get_string().get(id)) ids.push_back(ShortWorkId(id));
  }
  return ids;
}

struct Fetched {
  int exit_code = -1;
  std::string err, works, cited;
  std::vector<std::string> requests;
};

// One fetch into `dir`/out against a server of `settings`.
Fetched FetchWith(const std::string& dir, const ServerSettings& settings,
                  const std::vector<std::string>& args = {"--filter", "publication_year:2020"}) {
  LoopbackServer server(dir, settings);
  std::vector<std::string> argv = FetchArgs(server, args);
  argv.insert(argv.end(), {"-o", "out"});
  ProcessResult run = Run(argv, dir);
  EXPECT_NE(run.exit_code, kSanitizerExitCode) << run.err;
  return {run.exit_code, run.err, ReadFile(dir + "/out/works.jsonl"),
          ReadFile(dir + "/out/cited.jsonl"), server.Requests()};
}

ServerSettings MissingEvery17() {
  ServerSettings settings;
  settings.missing_every = 17;
  return settings;
}

class FetchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    BypassProxies();
    unsetenv("OPENALEX_MAILTO");
    unsetenv("OPENALEX_API_KEY");
  }
  void TearDown() override {
    unsetenv("OPENALEX_API_KEY");
    unsetenv("OPENALEX_MAILTO");
  }

  // The files of a fetch without faults, for the fetches that meet some.
  const Fetched& Reference() {
    if (reference_.exit_code == -1) {
      ScratchDir dir;
      reference_ = FetchWith(dir.path(), settings_);
      EXPECT_EQ(reference_.exit_code, 0) << reference_.err;
    }
    return reference_;
  }

  ServerSettings settings_ = MissingEvery17();
  Fetched reference_;
};

// The citing works come page by page, following the cursor; the cited works
// in calls of at most 100 IDs, every distinct ID asked once; every call asks
// for the fields the conversion needs, with the mailto and the API key.
TEST_F(FetchRun, PagesThroughTheCitingWorksThenFetchesEveryCitedWorkOnce) {
  REFYEARS_REQUIRE_FREE_CORPUS();
  ScratchDir dir;
  setenv("OPENALEX_API_KEY", "key-123", 1);
  Fetched fetched =
      FetchWith(dir.path(), settings_,
                {"--filter", "title_and_abstract.search:rpys,publication_year:1990-2024",
                 "--mailto", "me@example.org"});
  ASSERT_EQ(fetched.exit_code, 0) << fetched.err;
  const CorpusView corpus = ReadCorpus(settings_.works);

  EXPECT_EQ(IdsOf(fetched.works), corpus.ids);
  std::set<std::string> expected_cited, asked;
  for (const std::string& id : corpus.cited) {
    if (std::stoll(id.substr(1)) % 17 != 0) expected_cited.insert(id);
  }
  const std::vector<std::string> cited = IdsOf(fetched.cited);
  EXPECT_EQ(std::set<std::string>(cited.begin(), cited.end()), expected_cited);
  EXPECT_EQ(cited.size(), expected_cited.size()) << "a cited work written twice";

  // Three pages of five; the first cursor "*", each next one from the page before.
  ASSERT_GE(fetched.requests.size(), 3u);
  for (size_t i = 0; i < fetched.requests.size(); ++i) {
    const std::string& request = fetched.requests[i];
    SCOPED_TRACE(request.substr(0, 300));
    EXPECT_TRUE(Has(request, "&mailto=me%40example.org&api_key=key-123"));
    if (i < 3) {
      EXPECT_TRUE(Has(request, "filter=title_and_abstract.search:rpys,publication_year:1990-2024"));
      EXPECT_TRUE(Has(request, "per_page=100"));
      EXPECT_TRUE(Has(request, std::string("select=") + fetch::kCitingFields));
      EXPECT_EQ(Has(request, "cursor=%2A"), i == 0);
      continue;
    }
    EXPECT_TRUE(Has(request, std::string("select=") + fetch::kCitedFields));
    const size_t start = request.find("filter=openalex:") + 16;
    const std::string ids = request.substr(start, request.find('&', start) - start);
    const size_t count = CountOf(ids, "%7C") + 1;
    EXPECT_LE(count, 100u);
    EXPECT_TRUE(Has(request, "per_page=" + std::to_string(count)));
    std::string rest = ids + "%7C";
    for (size_t at = 0, bar; (bar = rest.find("%7C", at)) != std::string::npos; at = bar + 3) {
      EXPECT_TRUE(asked.insert(rest.substr(at, bar - at)).second) << "asked twice";
    }
  }
  EXPECT_EQ(asked, corpus.cited);
  const size_t batches = (corpus.cited.size() + 99) / 100;
  EXPECT_EQ(fetched.requests.size(), 3 + batches);

  EXPECT_TRUE(Has(fetched.err, "OpenAlex finds 12 citing works: 3 calls for them"));
  EXPECT_TRUE(Has(fetched.err, "cite " + std::to_string(corpus.cited.size()) +
                                   " distinct works: " + std::to_string(batches) + " calls"));
  EXPECT_TRUE(Has(fetched.err, std::to_string(corpus.cited.size() - expected_cited.size()) +
                                   " of the cited IDs not found in OpenAlex"));
  EXPECT_TRUE(Has(fetched.err, std::to_string(3 + batches) + " calls made."));
}

// The walk ends at a null cursor, and as well at an empty page (the API's
// last page may be one).
TEST_F(FetchRun, AnEmptyLastPageEndsTheWalkAsANullCursorDoes) {
  REFYEARS_REQUIRE_FREE_CORPUS();
  ScratchDir dir;
  ServerSettings settings = settings_;
  settings.empty_last_page = true;
  Fetched fetched = FetchWith(dir.path(), settings);
  ASSERT_EQ(fetched.exit_code, 0) << fetched.err;
  EXPECT_EQ(fetched.works, Reference().works);
  EXPECT_EQ(fetched.cited, Reference().cited);
  EXPECT_EQ(fetched.requests.size(), Reference().requests.size() + 1);
}

// A refusal for speed, a server error, a timeout, a cut connection and a
// broken answer are each tried again, and the files come out as without them.
TEST_F(FetchRun, TransientFaultsAreTriedAgainAndLoseNothing) {
  REFYEARS_REQUIRE_FREE_CORPUS();
  struct Case {
    const char* faults;
    const char* told;  // in the line of the wait
    double least_seconds;
  } cases[] = {
      {"2:429:30", "HTTP 429: Rate limit exceeded; trying again in 0.3 s", 0.3},
      {"2:429", "HTTP 429: Rate limit exceeded; trying again in 0.01 s", 0},
      {"2:403:1", "HTTP 403: Rate limit exceeded; trying again in 0.01 s", 0},
      {"4:500,5:500", "call 1 of cited works: HTTP 500: Internal Server Error", 0},
      {"2:timeout", "timed out", 0.5},
      {"4:cut", "call 1 of cited works: transfer closed", 0},
      {"3:garbage", "call 3 of citing works: an answer that is no whole page of works", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    ScratchDir dir;
    ServerSettings settings = settings_;
    settings.faults = c.faults;
    const auto start = std::chrono::steady_clock::now();
    Fetched fetched = FetchWith(dir.path(), settings);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(fetched.exit_code, 0) << fetched.err;
    EXPECT_TRUE(Has(fetched.err, c.told)) << fetched.err;
    EXPECT_GE(took.count(), c.least_seconds);
    EXPECT_EQ(fetched.works, Reference().works);
    EXPECT_EQ(fetched.cited, Reference().cited);
    EXPECT_EQ(fetched.requests.size(), Reference().requests.size() + CountOf(c.faults, ":") -
                                           CountOf(c.faults, ":30") - CountOf(c.faults, ":1"));
  }
}

// When the tries are spent, or the API asks for a wait longer than allowed
// (the day's budget), or refuses without a time to come back, the fetch stops
// with exit 1, says what remains, and the same command goes on from there.
TEST_F(FetchRun, AFetchThatStopsSaysWhatRemainsAndGoesOnWhenRunAgain) {
  REFYEARS_REQUIRE_FREE_CORPUS();
  struct Case {
    const char* faults;
    const char* told;
    const char* remains;
    size_t requests;  // of the stopped fetch
  } cases[] = {
      {"4:500,5:500,6:500",
       "stopped at call 1 of cited works: HTTP 500: Internal Server Error (3 tries)",
       "0 of 762 cited works fetched, the rest remain", 6},
      {"2:429:86400",
       "stopped at call 2 of citing works: HTTP 429: Rate limit exceeded (OpenAlex asks "
       "to wait 86400 s, longer than --max-wait",
       "5 citing works fetched of 12", 2},
      {"3:403", "stopped at call 3 of citing works: HTTP 403: Rate limit exceeded\n",
       "10 citing works fetched of 12", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    ScratchDir dir;
    ServerSettings settings = settings_;
    settings.faults = c.faults;
    Fetched stopped =
        FetchWith(dir.path(), settings, {"--filter", "publication_year:2020", "--tries", "3"});
    EXPECT_EQ(stopped.exit_code, 1);
    EXPECT_TRUE(Has(stopped.err, c.told)) << stopped.err;
    EXPECT_TRUE(Has(stopped.err, c.remains)) << stopped.err;
    EXPECT_TRUE(Has(stopped.err, "Run the same command again to go on")) << stopped.err;
    EXPECT_EQ(stopped.requests.size(), c.requests);

    Fetched resumed = FetchWith(dir.path(), settings_);
    EXPECT_EQ(resumed.exit_code, 0) << resumed.err;
    EXPECT_EQ(resumed.works, Reference().works);
    EXPECT_EQ(resumed.cited, Reference().cited);
    // Nothing fetched twice: the calls of both make those of one fetch.
    const size_t failed = CountOf(c.faults, ",") + 1;
    EXPECT_EQ(stopped.requests.size() - failed + resumed.requests.size(),
              Reference().requests.size());
  }
}

// A fetch killed while it waits for an answer, even with a line half written,
// goes on from its last whole call and ends with the files of a fetch never
// stopped.
TEST_F(FetchRun, AKilledFetchGoesOnWhereItStoppedToTheSameFiles) {
  REFYEARS_REQUIRE_FREE_CORPUS();
  struct Case {
    int signal_number;
    int block;            // the request the server never answers
    const char* written;  // the file a half line is left in
    const char* resumes;  // the first request of the run that goes on
  } cases[] = {{SIGKILL, 3, "works.jsonl", "cursor=b2Zmc2V0OjEw"},
               {SIGTERM, 6, "cited.jsonl", "filter=openalex:"},
               {SIGINT, 4, "cited.jsonl", "filter=openalex:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    ScratchDir dir;
    {
      ServerSettings settings = settings_;
      settings.faults = std::to_string(c.block) + ":block";
      LoopbackServer server(dir.path(), settings);
      const pid_t fetch = StartFetch(
          dir.path(),
          FetchArgs(server, {"--filter", "publication_year:2020", "--timeout", "30", "-o", "out"}),
          dir.File("fetch.err"));
      for (int i = 0; i < 1000 && server.Requests().size() < static_cast<size_t>(c.block); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_EQ(server.Requests().size(), static_cast<size_t>(c.block));
      ProcessResult second = ::refyears::testing::Run(
          FetchArgs(server, {"--filter", "publication_year:2020", "-o", "out"}), dir.path());
      EXPECT_EQ(second.exit_code, 1);
      EXPECT_TRUE(Has(second.err, "out: another fetch is writing into it")) << second.err;
      kill(fetch, c.signal_number);
      int status = 0;
      waitpid(fetch, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number);
      if (c.signal_number != SIGKILL) {
        EXPECT_EQ(ReadFile(dir.File("fetch.err"))
                      .substr(ReadFile(dir.File("fetch.err")).rfind("\nrefyears-fetch: stopped")),
                  "\nrefyears-fetch: stopped; run the same command again to go on where it "
                  "stopped\n");
      }
    }
    // A call written in part: whole lines, longer than all that is still to come, and a
    // line cut short.
    const std::string half = dir.path() + "/out/" + c.written;
    WriteFile(half, ReadFile(half) + Reference().works + Reference().cited +
                        "{\"id\":\"https://openalex.org/W1\",\"tit");

    Fetched resumed = FetchWith(dir.path(), settings_);
    EXPECT_EQ(resumed.exit_code, 0) << resumed.err;
    EXPECT_TRUE(Has(resumed.err, "Going on with the fetch") || c.block > 3) << resumed.err;
    ASSERT_FALSE(resumed.requests.empty());
    EXPECT_TRUE(Has(resumed.requests[0], c.resumes)) << resumed.requests[0];
    // The calls answered before the kill are not made again.
    EXPECT_EQ(resumed.requests.size(), Reference().requests.size() - (c.block - 1));
    EXPECT_EQ(resumed.works, Reference().works);
    EXPECT_EQ(resumed.cited, Reference().cited);
  }
}

// The API key goes with every call and nowhere else: not in a message (even
// one that repeats the call), not in any file of the fetch.
TEST_F(FetchRun, TheApiKeyIsSentButNeverShownNorWritten) {
  REFYEARS_REQUIRE_FREE_CORPUS();
  const std::string key = "s3cr3t+key/1";
  setenv("OPENALEX_API_KEY", key.c_str(), 1);
  setenv("OPENALEX_MAILTO", "env@example.org", 1);
  ScratchDir dir;
  ServerSettings settings = settings_;
  settings.faults = "4:echo400";
  Fetched fetched = FetchWith(dir.path(), settings);
  EXPECT_EQ(fetched.exit_code, 1);
  EXPECT_TRUE(Has(fetched.err, "HTTP 400: cannot read /works?")) << fetched.err;
  EXPECT_TRUE(Has(fetched.err, "api_key=***")) << fetched.err;
  EXPECT_FALSE(Has(fetched.err, key)) << fetched.err;
  EXPECT_FALSE(Has(fetched.err, fetch::UrlEncode(key))) << fetched.err;
  ASSERT_FALSE(fetched.requests.empty());
  EXPECT_TRUE(
      Has(fetched.requests[0], "&mailto=env%40example.org&api_key=" + fetch::UrlEncode(key)));
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/out")) {
    const std::string bytes = ReadFile(entry.path().string());
    EXPECT_FALSE(Has(bytes, key) || Has(bytes, fetch::UrlEncode(key))) << entry.path();
  }
}

// Citing works named in a file by DOI or OpenAlex ID in any form: each asked
// once, those OpenAlex does not know counted; a DOI a filter cannot hold is
// looked up alone.
TEST_F(FetchRun, AnIdFileNamesTheCitingWorksInAnyForm) {
  REFYEARS_REQUIRE_FREE_CORPUS();
  ScratchDir dir;
  const CorpusView corpus = ReadCorpus(4);
  std::string doi2 = corpus.dois[2], doi3 = corpus.dois[3];
  for (char& c : doi2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  WriteFile(dir.File("ids.txt"), "\xEF\xBB\xBF" + corpus.ids[0] + "\r\n# a comment\n\n" +
                                     "https://openalex.org/" + corpus.ids[1] + "\n" + doi2 +
                                     "\n  doi:" + doi3.substr(16) + "\n" + corpus.ids[0] +
                                     "\nW1\n10.1234/a,b\n");
  Fetched fetched = FetchWith(dir.path(), settings_, {"--ids", "ids.txt"});
  ASSERT_EQ(fetched.exit_code, 0) << fetched.err;
  const std::vector<std::string> ids = IdsOf(fetched.works);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()),
            std::set<std::string>(corpus.ids.begin(), corpus.ids.end()));
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_TRUE(Has(fetched.err, "The file names 6 citing works: 3 calls")) << fetched.err;
  EXPECT_TRUE(Has(fetched.err, "(2 of the file's IDs not in OpenAlex)")) << fetched.err;
  ASSERT_GE(fetched.requests.size(), 3u);
  EXPECT_TRUE(Has(fetched.requests[2], "/works/doi:10.1234/a,b?select=")) << fetched.requests[2];
  EXPECT_EQ(IdsOf(fetched.cited).size() > 0, true);

  WriteFile(dir.File("bad.txt"), corpus.ids[0] + "\n\nnot an id\n");
  std::filesystem::remove_all(dir.File("out"));
  Fetched bad = FetchWith(dir.path(), settings_, {"--ids", "bad.txt"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_TRUE(Has(bad.err, "bad.txt:3: neither a DOI nor an OpenAlex work ID: 'not an id'"))
      << bad.err;
  EXPECT_TRUE(bad.requests.empty());
}

// A folder holds one fetch: a complete one is not fetched again, another
// query is refused, and files the fetch did not write are never overwritten.
TEST_F(FetchRun, AFolderHoldsOneFetch) {
  REFYEARS_REQUIRE_FREE_CORPUS();
  ScratchDir dir;
  ASSERT_EQ(FetchWith(dir.path(), settings_).exit_code, 0);
  Fetched again = FetchWith(dir.path(), settings_);
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_TRUE(Has(again.err, "is complete already")) << again.err;
  EXPECT_TRUE(again.requests.empty());

  Fetched other = FetchWith(dir.path(), settings_, {"--filter", "publication_year:2021"});
  EXPECT_EQ(other.exit_code, 1);
  EXPECT_TRUE(Has(other.err, "out: holds a fetch of another query")) << other.err;
  EXPECT_TRUE(other.requests.empty());

  std::filesystem::remove(dir.File("out/fetch-state"));
  Fetched unknown = FetchWith(dir.path(), settings_);
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_TRUE(Has(unknown.err, "out/works.jsonl: exists, but no fetch state beside it"))
      << unknown.err;
  EXPECT_EQ(unknown.works, Reference().works);
}

// A query that finds nothing ends with exit 1 and says so: an empty folder
// would make no spectrum further on.
TEST_F(FetchRun, AQueryThatFindsNothingFails) {
  REFYEARS_REQUIRE_FREE_CORPUS();
  ScratchDir dir;
  ServerSettings settings;
  settings.works = 0;
  Fetched fetched = FetchWith(dir.path(), settings);
  EXPECT_EQ(fetched.exit_code, 1);
  EXPECT_TRUE(Has(fetched.err, "OpenAlex finds no citing works for this query")) << fetched.err;
  EXPECT_EQ(fetched.requests.size(), 1u);
}

// A server that is not there: each try fails to connect, and after the last
// one the fetch stops, with nothing lost, to go on later.
TEST_F(FetchRun, AServerThatIsNotThereStopsTheFetchAfterItsTries) {
  ScratchDir dir;
  ProcessResult run =
      RunFetch(dir.path(), {"openalex", "--filter", "x", "--base-url", "http://127.0.0.1:1",
                            "--tries", "2", "--retry-wait-scale", "0.01", "-o", "out"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Has(run.err, "call 1 of citing works: Failed to connect to 127.0.0.1 port 1"))
      << run.err;
  EXPECT_TRUE(Has(run.err, "(2 tries)\n  the call: http://127.0.0.1:1/works?per_page=100"))
      << run.err;
  EXPECT_TRUE(Has(run.err, "0 citing works fetched; the rest of them and the cited works remain"))
      << run.err;
  EXPECT_TRUE(Has(ReadFile(dir.File("out/fetch-state")), "\nphase citing\ncursor %2A\n"));
}

// --plan tells what a fetch would cost from one call, and writes nothing.
TEST_F(FetchRun, APlanTellsTheCallsFromOneCall) {
  REFYEARS_REQUIRE_FREE_CORPUS();
  ScratchDir dir;
  Fetched planned = FetchWith(dir.path(), settings_, {"--filter", "x", "--plan"});
  EXPECT_EQ(planned.exit_code, 0) << planned.err;
  // The references of the first page's five works, scaled to all twelve.
  const int64_t cited = std::llround(ReadCorpus(5).references * 12 / 5.0);
  EXPECT_TRUE(
      Has(planned.err, "OpenAlex finds 12 citing works: 3 calls for them; they cite about " +
                           std::to_string(cited) +
                           " works (from the first 5), so at most "
                           "about " +
                           std::to_string((cited + 99) / 100) + " calls for the cited works."))
      << planned.err;
  EXPECT_EQ(planned.requests.size(), 1u);
  EXPECT_FALSE(FileExists(dir.File("out")));

  WriteFile(dir.File("ids.txt"), "W1\nW2\n10.1/a\n");
  Fetched from_file = FetchWith(dir.path(), settings_, {"--ids", "ids.txt", "--plan"});
  EXPECT_EQ(from_file.exit_code, 0);
  EXPECT_TRUE(Has(from_file.err, "The file names 3 citing works: 2 calls for them"));
  EXPECT_TRUE(from_file.requests.empty());
}

TEST(FetchCommandLine, UsageErrorsExitWithTwoAndSayWhy) {
  struct Case {
    std::vector<std::string> args;
    const char* told;
  } cases[] = {
      {{}, "no source given"},
      {{"crossref", "--filter", "x"}, "unknown source 'crossref'"},
      {{"openalex"}, "say which works cite: --filter, --search or --ids"},
      {{"openalex", "--ids", "f", "--search", "x"}, "--ids goes alone"},
      {{"openalex", "--filter", "x", "--tries", "0"}, "--tries needs a whole number from 1 to 100"},
      {{"openalex", "--filter", "x", "--timeout", "soon"}, "--timeout needs a number of seconds"},
      {{"openalex", "--filter", "x", "--base-url", "file:///etc"}, "--base-url must begin with"},
      {{"openalex", "--filter"}, "option --filter needs a value"},
      {{"openalex", "--filter", "x", "--fast"}, "unknown option --fast"},
      {{"openalex", "--filter", "x", "extra"}, "unexpected argument 'extra'"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    ProcessResult run = RunFetch(dir.path(), c.args);
    SCOPED_TRACE(c.told);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(Has(run.err, c.told)) << run.err;
    EXPECT_TRUE(Has(run.err, "Try 'refyears-fetch --help'"));
  }
  ProcessResult help = RunFetch(dir.path(), {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(Has(help.out, "Usage: refyears-fetch openalex"));
  ProcessResult version = RunFetch(dir.path(), {"-V"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "refyears-fetch 1.0.0\n");
  EXPECT_FALSE(FileExists(dir.File("openalex")));
}

}  // namespace
}  // namespace refyears::testing
