/*
 * Downloads the citing works that a filter, search or ID file selects, then the distinct works
 * they cite, into two files of one folder. Run takes the phases in order: Prepare locks the folder
 * and loads or starts the state, the citing works come by cursor pages or ID batches, ReadCitedIds
 * collects the next IDs from the file on disk, and FetchBatches gets them. After each call the
 * works are appended first and the state saved second, so a stopped run resumes at the first call
 * not counted. With the plan option Run only estimates the calls.
 */
#include "fetch/fetcher.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>
#include <unordered_set>
#include <vector>

#include "base/file.h"
#include "fetch/api_urls.h"
#include "fetch/append_file.h"
#include "fetch/fetch_state.h"
#include "fetch/http_client.h"
#include "fetch/page.h"
#include "fetch/progress.h"
#include "fetch/retry.h"
#include "fetch/work_ids.h"

namespace refyears::fetch {

namespace {

// One call for a list of IDs: a filter of up to 100 (50 DOIs), or a single
// DOI looked up by itself.
struct Batch {
  const char* key = "openalex";  // "openalex" or "doi"
  std::vector<std::string> ids;
  bool single = false;
};

// Cuts the list into runs of per_call in their order: 250 IDs at 100 per call give 100, 100 and
// 50. An empty list gives no batch.
std::vector<Batch> MakeBatches(const char* key, const std::vector<std::string>& ids,
                               size_t per_call) {
  std::vector<Batch> batches;
  for (size_t at = 0; at < ids.size(); at += per_call) {
    Batch batch;
    batch.key = key;
    batch.ids.assign(ids.begin() + at, ids.begin() + std::min(ids.size(), at + per_call));
    batches.push_back(std::move(batch));
  }
  return batches;
}

// The calls for the works of an ID file: the OpenAlex IDs, then the DOIs; a
// DOI with ',' or '|' cannot go in a filter and is looked up alone.
std::vector<Batch> IdFileBatches(const IdList& list) {
  // The order built here must stay fixed, because the state keeps only the number of batches done
  // and a resumed fetch takes up the list at that index.
  std::vector<Batch> batches = MakeBatches("openalex", list.works, kWorkIdsPerCall);
  std::vector<std::string> filterable;
  std::vector<Batch> singles;
  for (const std::string& doi : list.dois) {
    if (doi.find_first_of(",|") == std::string::npos) {
      filterable.push_back(doi);
    } else {
      singles.push_back(Batch{"doi", {doi}, true});
    }
  }
  for (Batch& batch : MakeBatches("doi", filterable, kDoisPerCall)) {
    batches.push_back(std::move(batch));
  }
  for (Batch& batch : singles) batches.push_back(std::move(batch));
  return batches;
}

// What the state keeps of the query, to refuse going on with another one.
std::string QueryKey(const Options& options, const IdList& list) {
  // A change of this text makes Prepare refuse the folder, so an ID file is identified by its
  // count and a hash that depends on the order.
  if (options.ids_file.empty()) return "filter=" + options.filter + "\nsearch=" + options.search;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a over the IDs in their order
  for (const auto* ids : {&list.works, &list.dois}) {
    for (const std::string& id : *ids) {
      // The line end after each ID keeps "ab", "c" apart from "a", "bc", which would otherwise
      // hash alike.
      for (unsigned char c : id + "\n") hash = (hash ^ c) * 1099511628211ull;
    }
  }
  return "ids=" + std::to_string(list.works.size() + list.dois.size()) + " " + std::to_string(hash);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

uint64_t CallsFor(int64_t count, int64_t per_page) {
  if (count <= 0) return 1;
  const int64_t size = per_page > 0 ? per_page : 100;
  // Rounds up: 1234 works at 100 a page are (1234 + 99) / 100 = 13 calls.
  return static_cast<uint64_t>((count + size - 1) / size);
}

// The requested IDs that the page does not hold.
uint64_t Missing(const Batch& batch, const Page& page) {
  const auto& found = std::string(batch.key) == "doi" ? page.dois : page.ids;
  std::unordered_set<std::string> held(found.begin(), found.end());
  uint64_t missing = 0;
  // A single DOI answered with 404 arrives with an empty page and so counts as one missing.
  for (const std::string& id : batch.ids) missing += held.count(id) == 0 ? 1 : 0;
  return missing;
}

// Holds one fetch in progress. state_ is the copy in memory of the state file; it counts a call
// only once its works are synced, and Save must follow each change that a resumed run relies on.
class Fetcher {
 public:
  Fetcher(const Options& options, const std::string& api_key, bool terminal, std::ostream& err)
      : options_(options),
        urls_(options.base_url, options.mailto, api_key),
        client_(options.timeout_seconds,
                "refyears-fetch/" REFYEARS_VERSION +
                    (options.mailto.empty() ? std::string() : " (mailto:" + options.mailto + ")")),
        progress_(err, terminal),
        folder_(options.output) {
    retry_.tries = options.tries;
    retry_.max_wait_seconds = options.max_wait_seconds;
    retry_.wait_scale = options.retry_wait_scale;
  }

  int Run();

 private:
  bool Prepare();
  bool FetchCitingPages();
  bool FetchBatches(const std::vector<Batch>& batches, bool citing);
  bool ReadCitedIds(std::vector<std::string>& ids);
  // One call with its retries; false when the fetch must stop (said).
  bool Call(const std::string& url, bool single, Page& page, const std::string& what);
  bool Keep(AppendFile& file, const Page& page);
  bool Save();
  void SayRemaining();
  void SaySummary();
  int Finish();  // the summary, and the exit code of a complete fetch
  int Plan();    // --plan
  void SayIdFilePlan(size_t calls);
  bool Fail(const std::string& message);

  std::string Path(const char* name) const { return folder_ + "/" + name; }

  // Not a copy: the options must outlive the Fetcher, as they do in Fetch.
  const Options& options_;
  ApiUrls urls_;
  HttpClient client_;
  RetrySettings retry_;
  Progress progress_;
  PageReader reader_;
  std::string folder_;
  // A member so that the lock taken in Prepare lasts for the whole run; declared before the two
  // files, so it is destroyed after them.
  FileDescriptor lock_;
  IdList id_list_;
  FetchState state_;
  AppendFile works_, cited_;
  // Counts every try of this run, retries included, and is not saved, so a resumed fetch reports
  // only its own calls.
  uint64_t calls_made_ = 0;
};

// Says the message and returns false in every case, so that callers can write "return Fail(...)"
// or "step || Fail(error)".
bool Fetcher::Fail(const std::string& message) {
  progress_.Say("refyears-fetch: " + urls_.Mask(message));
  return false;
}

bool Fetcher::Save() {
  std::string error;
  return WriteState(Path(kStateFile), state_, error) || Fail(error);
}

bool Fetcher::Prepare() {
  std::string error;
  if (!options_.ids_file.empty() && !ReadIdFile(options_.ids_file, id_list_, error)) {
    return Fail(error);
  }
  // An existing folder is accepted, as a resumed fetch needs it. EEXIST also comes for a plain
  // file of that name, which the folder checks below sort out.
  if (mkdir(folder_.c_str(), 0755) != 0 && errno != EEXIST) {
    return Fail(folder_ + ": the folder cannot be made (" + std::strerror(errno) + ")");
  }
  // Locked before the state is read: two runs that loaded the same state would both append at the
  // same offset.
  lock_ = LockFolder(folder_);
  if (!lock_.is_open()) {
    if (errno == EWOULDBLOCK) return Fail(folder_ + ": another fetch is writing into it");
    return Fail(folder_ + ": the folder cannot be opened (" + std::strerror(errno) + ")");
  }
  if (!IsFolder(lock_.get())) return Fail(folder_ + ": not a folder");
  const std::string query = QueryKey(options_, id_list_);
  if (Exists(Path(kStateFile))) {
    if (!ReadState(Path(kStateFile), state_, error)) return Fail(error);
    if (state_.query != query) {
      return Fail(folder_ +
                  ": holds a fetch of another query (other options or another ID file); give "
                  "the same ones to go on with it, or another folder (-o) for this one");
    }
  } else {
    // Without a state the kept length is 0, and Open would cut these files to nothing, so existing
    // ones are refused first.
    for (const char* name : {kWorksFile, kCitedFile}) {
      if (Exists(Path(name))) {
        return Fail(Path(name) +
                    ": exists, but no fetch state beside it; fetch into a new "
                    "folder (-o) so that nothing is overwritten");
      }
    }
    state_ = FetchState();
    state_.query = query;
    // Saved before the files are created, so that a run stopped right here leaves a state beside
    // them; files alone would be refused by the check above.
    if (!Save()) return false;
  }
  return (works_.Open(Path(kWorksFile), state_.works_bytes, error) &&
          cited_.Open(Path(kCitedFile), state_.cited_bytes, error)) ||
         Fail(error);
}

bool Fetcher::Call(const std::string& url, bool single, Page& page, const std::string& what) {
  // The loop has no bound of its own; Judge ends it by accepting or stopping, given the answer,
  // whether it could be parsed, and the number of the try.
  for (int attempt = 1;; ++attempt) {
    HttpAnswer answer = client_.Get(url);
    ++calls_made_;
    bool readable = false;
    if (answer.status == 200) {
      readable =
          single ? reader_.ReadSingle(answer.body, page) : reader_.ReadList(answer.body, page);
    } else if (single && answer.status == 404) {
      page = Page();  // a DOI OpenAlex does not know
      return true;
    }
    const Verdict verdict = Judge(answer, readable, attempt, retry_, std::time(nullptr));
    if (verdict.kind == Verdict::kAccept) return true;
    if (verdict.kind == Verdict::kStop) {
      const std::string shown = url.size() > 240 ? url.substr(0, 240) + "..." : url;
      Fail("stopped at " + what + ": " + verdict.cause + "\n  the call: " + shown);
      if (!options_.plan) SayRemaining();
      return false;
    }
    progress_.Say(urls_.Mask(
        what + ": " + verdict.cause + "; trying again in " + Seconds(verdict.wait_seconds) +
        " s (try " + std::to_string(attempt + 1) + " of " + std::to_string(retry_.tries) + ")"));
    std::this_thread::sleep_for(std::chrono::duration<double>(verdict.wait_seconds));
  }
}

bool Fetcher::Keep(AppendFile& file, const Page& page) {
  std::string error;
  return file.Append(page.lines, error) || Fail(error);
}

bool Fetcher::FetchCitingPages() {
  // Before the first answer the count is -1 and this is 1; the first page below corrects it. On a
  // resumed fetch it comes from the saved state.
  uint64_t planned = CallsFor(state_.citing_count, state_.per_page);
  if (state_.citing_calls > 0) {
    progress_.Say("Going on with the fetch in " + folder_ + ": " + Grouped(state_.citing_calls) +
                  " of " + Calls(planned) + " for the citing works done.");
  }
  while (true) {
    progress_.Show("citing works: call " + Grouped(state_.citing_calls + 1) +
                   (state_.citing_count >= 0 ? " of " + Grouped(planned) : "") + ", " +
                   Grouped(state_.works) + " works in");
    Page page;
    const std::string what = "call " + std::to_string(state_.citing_calls + 1) + " of citing works";
    if (!Call(urls_.CitingPage(options_.filter, options_.search, state_.cursor), false, page,
              what)) {
      return false;
    }
    if (!Keep(works_, page)) return false;
    // Total and page size are taken from the first answer alone, so the progress keeps one
    // denominator even if OpenAlex's count changes meanwhile.
    if (state_.citing_calls == 0) {
      state_.citing_count = page.count;
      state_.per_page = page.per_page;
      planned = CallsFor(page.count, page.per_page);
      progress_.Say("OpenAlex finds " + Grouped(page.count < 0 ? 0 : page.count) +
                    " citing works: " + Calls(planned) +
                    " for them, then one for each 100 works they cite.");
    }
    ++state_.citing_calls;
    state_.works += page.works;
    state_.works_bytes = works_.size();
    // The last page has no next cursor; an empty page ends the walk too, so
    // that a server repeating a cursor cannot keep it going.
    const bool last = page.next_cursor.empty() || page.works == 0;
    if (!last && page.next_cursor == state_.cursor) {
      // Returning before Save leaves the saved state at the call before, so the next run drops
      // this page and asks for it again.
      Fail("stopped at " + what + ": OpenAlex gave the same cursor again");
      SayRemaining();
      return false;
    }
    // The last page leaves the cursor as it was, since ReadState refuses an empty one; the phase
    // alone tells that the walk is over.
    if (last) {
      state_.phase = FetchState::Phase::kCited;
    } else {
      state_.cursor = page.next_cursor;
    }
    if (!Save()) return false;
    if (last) return true;
  }
}

bool Fetcher::FetchBatches(const std::vector<Batch>& batches, bool citing) {
  // A reference into state_, so that ++done below changes what Save writes and where a resumed run
  // starts. The batches must therefore be rebuilt identically in each run.
  uint64_t& done = citing ? state_.citing_calls : state_.cited_calls;
  const std::string kind = citing ? "citing works" : "cited works";
  for (; done < batches.size();) {
    const Batch& batch = batches[done];
    progress_.Show(kind + ": call " + Grouped(done + 1) + " of " + Grouped(batches.size()) + ", " +
                   Grouped(citing ? state_.works : state_.cited) + " works in");
    Page page;
    const std::string url =
        batch.single ? urls_.SingleDoi(batch.ids[0], kCitingFields)
                     : urls_.Batch(batch.key, batch.ids, citing ? kCitingFields : kCitedFields);
    if (!Call(url, batch.single, page, "call " + std::to_string(done + 1) + " of " + kind)) {
      return false;
    }
    AppendFile& file = citing ? works_ : cited_;
    if (!Keep(file, page)) return false;
    ++done;
    if (citing) {
      state_.works += page.works;
      state_.works_bytes = file.size();
      state_.citing_missing += Missing(batch, page);
      if (done == batches.size()) state_.phase = FetchState::Phase::kCited;
    } else {
      state_.cited += page.works;
      state_.cited_bytes = file.size();
      state_.cited_missing += Missing(batch, page);
      if (done == batches.size()) state_.phase = FetchState::Phase::kDone;
    }
    if (!Save()) return false;
  }
  // Needed for an empty list, where the loop does not run and would leave the phase unchanged.
  if (citing) state_.phase = FetchState::Phase::kCited;
  if (!citing) state_.phase = FetchState::Phase::kDone;
  return Save();
}

bool Fetcher::ReadCitedIds(std::vector<std::string>& ids) {
  // Read from disk rather than gathered while fetching, so that a resumed run also sees the citing
  // works of earlier runs.
  std::ifstream in(Path(kWorksFile), std::ios::binary);
  if (!in) return Fail(Path(kWorksFile) + ": cannot be read (" + std::strerror(errno) + ")");
  std::unordered_set<std::string> seen;
  std::vector<std::string> line_ids;
  std::string line;
  for (uint64_t number = 1; std::getline(in, line); ++number) {
    line_ids.clear();
    if (!reader_.ReadReferences(line, line_ids)) {
      return Fail(Path(kWorksFile) + ":" + std::to_string(number) + ": not a JSON work");
    }
    for (std::string& id : line_ids) {
      // IDs keep the order of their first appearance: works citing W1, W2 and then W2, W3 give W1,
      // W2, W3. The batches already done are counted by index, so this order must not vary between
      // runs.
      if (seen.insert(id).second) ids.push_back(std::move(id));
    }
  }
  return true;
}

void Fetcher::SayRemaining() {
  std::string left;
  if (state_.phase == FetchState::Phase::kCiting) {
    left = Grouped(state_.works) + " citing works fetched";
    if (state_.citing_count >= 0) left += " of " + Grouped(state_.citing_count);
    left += "; the rest of them and the cited works remain";
  } else {
    left = "the " + Grouped(state_.works) + " citing works are in; " + Grouped(state_.cited) +
           " of " + Grouped(state_.cited_ids) + " cited works fetched, the rest remain";
  }
  progress_.Say("  " + left + ". Run the same command again to go on where it stopped.");
}

void Fetcher::SaySummary() {
  std::string line = "Done: " + Grouped(state_.works) + " citing works in " + Path(kWorksFile);
  if (state_.citing_missing > 0) {
    line += " (" + Grouped(state_.citing_missing) + " of the file's IDs not in OpenAlex)";
  }
  line += ", " + Grouped(state_.cited) + " cited works in " + Path(kCitedFile);
  if (state_.cited_missing > 0) {
    line += " (" + Grouped(state_.cited_missing) + " of the cited IDs not found in OpenAlex)";
  }
  progress_.Say(line + "; " + Calls(calls_made_) + " made.");
}

void Fetcher::SayIdFilePlan(size_t calls) {
  progress_.Say("The file names " + Grouped(id_list_.works.size() + id_list_.dois.size()) +
                " citing works: " + Calls(calls) +
                " for them, then one for each 100 works they cite.");
}

// With an ID file the plan is counted from the file without a call; otherwise one page is fetched
// and the rest estimated from it. Neither way takes the folder's lock or writes a state.
int Fetcher::Plan() {
  if (!options_.ids_file.empty()) {
    std::string error;
    if (!ReadIdFile(options_.ids_file, id_list_, error)) return Fail(error), 1;
    SayIdFilePlan(IdFileBatches(id_list_).size());
    return 0;
  }
  Page page;
  if (!Call(urls_.CitingPage(options_.filter, options_.search, "*"), false, page,
            "the call of the plan")) {
    return 1;
  }
  const uint64_t count = page.count < 0 ? 0 : page.count;
  std::string line = "OpenAlex finds " + Grouped(count) +
                     " citing works: " + Calls(CallsFor(page.count, page.per_page)) + " for them";
  // Guards the division below. With 3000 references on a first page of 100 works and 1234 works in
  // all, 3000 * 1234 / 100 gives 37020 cited works and (37020 + 99) / 100 = 371 calls.
  if (page.works > 0) {
    // The works of the first page cite as many as the rest, on average; the
    // distinct cited works are fewer, so this is the most it would take.
    const uint64_t cited = static_cast<uint64_t>(
        std::llround(static_cast<double>(page.references) * count / page.works));
    line += "; they cite about " + Grouped(cited) + " works (from the first " +
            Grouped(page.works) + "), so at most about " + Calls((cited + 99) / 100) +
            " for the cited works";
  }
  progress_.Say(line + ".");
  return count > 0 ? 0 : 1;
}

int Fetcher::Run() {
  if (options_.plan) return Plan();
  if (!Prepare()) return 1;
  if (state_.phase == FetchState::Phase::kDone) {
    progress_.Say("The fetch in " + folder_ + " is complete already.");
    return Finish();
  }
  if (state_.phase == FetchState::Phase::kCiting) {
    if (options_.ids_file.empty()) {
      if (!FetchCitingPages()) return 1;
    } else {
      const std::vector<Batch> batches = IdFileBatches(id_list_);
      SayIdFilePlan(batches.size());
      if (!FetchBatches(batches, true)) return 1;
    }
  }
  std::vector<std::string> ids;
  if (!ReadCitedIds(ids)) return 1;
  // Before the first cited call the number of IDs is recorded; afterwards it must match, because
  // another list would shift the batches and make the count of calls done point at the wrong ones.
  if (state_.cited_calls == 0) {
    state_.cited_ids = ids.size();
    if (!Save()) return 1;
  } else if (state_.cited_ids != ids.size()) {
    Fail(Path(kWorksFile) + ": cites " + Grouped(ids.size()) + " works, not the " +
         Grouped(state_.cited_ids) + " the fetch began with (the file was changed)");
    return 1;
  }
  const std::vector<Batch> batches = MakeBatches("openalex", ids, kWorkIdsPerCall);
  progress_.Say("The citing works cite " + Grouped(ids.size()) +
                " distinct works: " + Grouped(batches.size()) + " calls for them" +
                (state_.cited_calls > 0 ? ", " + Grouped(state_.cited_calls) + " done." : "."));
  if (!FetchBatches(batches, false)) return 1;
  return Finish();
}

int Fetcher::Finish() {
  SaySummary();
  if (state_.works > 0) return 0;
  // Nothing to convert: an empty folder is no spectrum, so a pipeline stops here.
  progress_.Say("refyears-fetch: OpenAlex finds no citing works for this query");
  return 1;
}

}  // namespace

int Fetch(const Options& options, const std::string& api_key, bool terminal, std::ostream& err) {
  Fetcher fetcher(options, api_key, terminal, err);
  return fetcher.Run();
}

}  // namespace refyears::fetch
