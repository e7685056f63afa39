// refyears-convert reading OpenAlex JSON Lines: makes a large gzip JSON Lines
// file of citing works from the real OpenAlex work objects (each object
// repeated with its own ID, DOI and title, so no copy is a duplicate), and a
// cited works' file with a record for every work they cite; then times the
// conversion of the gzip file against `zcat` of the same file to /dev/null,
// taken in the same rounds (the median of each). The peak memory is the
// converter's maximum resident set, which the cited works' table bounds.
//
//   openalex_bench [--convert PATH] [--objects FILE] [--megabytes N] [--rounds N] [--keep]
//
// FILE is a JSON array or page of OpenAlex works (by default the real one of
// the free sources' folder beside the repository). N megabytes of
// uncompressed JSON Lines (default 512). Prints a Markdown table.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench_support.h"
#include "convert/file_io.h"
#include "convert/json_records.h"

namespace {

namespace fs = std::filesystem;

using bench::Die;
using bench::Seconds;

// The record on one line: the line breaks and indents between tokens dropped
// (a JSON string holds no raw line break).
std::string OneLine(std::string_view record) {
  std::string out;
  out.reserve(record.size());
  bool in_string = false, escaped = false, after_break = false;
  for (char c : record) {
    if (in_string) {
      out += c;
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '\n' || c == '\r') {
      after_break = true;
      continue;
    }
    if (after_break && c == ' ') continue;
    after_break = false;
    if (c == '"') in_string = true;
    out += c;
  }
  return out;
}

std::vector<std::string> ReadObjects(const std::string& path) {
  refyears::convert::InputFile file(path);
  refyears::convert::JsonRecords records(file);
  std::vector<std::string> objects;
  std::string_view record;
  while (records.Next(record)) objects.push_back(OneLine(record));
  return objects;
}

// Inserts `prefix` into the first string value of `key`, `skip` bytes after
// its opening quote (keys come as "key":"…" or "key": "…").
void Prefix(std::string& text, const std::string& key, size_t skip, const std::string& prefix) {
  size_t at = text.find("\"" + key + "\":");
  if (at == std::string::npos) return;
  at = text.find_first_not_of(' ', at + key.size() + 3);
  if (at == std::string::npos || text[at] != '"' || at + 1 + skip > text.size()) return;
  text.insert(at + 1 + skip, prefix);
}

// The referenced IDs of an object ("https://openalex.org/W…").
void ReferencedIds(const std::string& object, std::set<std::string>& ids) {
  size_t list = object.find("\"referenced_works\":");
  if (list == std::string::npos) return;
  list = object.find('[', list);
  size_t end = object.find(']', list);
  for (size_t at = object.find('"', list); at < end; at = object.find('"', at + 1)) {
    size_t close = object.find('"', at + 1);
    ids.insert(object.substr(at + 1, close - at - 1));
    at = close;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string convert = (fs::path(argv[0]).parent_path() / "refyears-convert").string();
  std::string objects_path =
      std::string(REFYEARS_SOURCE_DIR) + "/../shared/corpus-free/openalex_api_works_2026.json";
  long megabytes = 512;
  int rounds = 3;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--convert" && i + 1 < argc) {
      convert = argv[++i];
    } else if (arg == "--objects" && i + 1 < argc) {
      objects_path = argv[++i];
    } else if (arg == "--megabytes" && i + 1 < argc) {
      megabytes = std::atol(argv[++i]);
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--keep") {
      keep = true;
    } else {
      Die("usage: openalex_bench [--convert PATH] [--objects FILE] [--megabytes N] "
          "[--rounds N] [--keep]");
    }
  }
  if (!fs::exists(convert)) Die(convert + " not found");
  if (!fs::exists(objects_path)) Die(objects_path + " not found (give --objects FILE)");

  auto start = std::chrono::steady_clock::now();
  std::vector<std::string> objects = ReadObjects(objects_path);
  if (objects.empty()) Die(objects_path + " holds no work objects");
  std::set<std::string> cited_ids;
  for (const std::string& object : objects) ReferencedIds(object, cited_ids);

  FILE* cited = std::fopen("cited.jsonl", "wb");
  if (cited == nullptr) Die("cannot create cited.jsonl");
  long n = 0;
  for (const std::string& id : cited_ids) {
    std::fprintf(cited,
                 "{\"id\":\"%s\",\"title\":\"Cited work %ld\",\"publication_year\":%ld,"
                 "\"authorships\":[{\"author\":{\"display_name\":\"Ann Author%ld\"}},"
                 "{\"author\":{\"display_name\":\"Jean-Paul de la Source\"}}],"
                 "\"primary_location\":{\"source\":{\"display_name\":\"Journal %ld\"}},"
                 "\"biblio\":{\"volume\":\"%ld\",\"first_page\":\"1\",\"last_page\":\"9\"}}\n",
                 id.c_str(), n, 1900 + n % 125, n, n % 300, n % 90);
    ++n;
  }
  std::fclose(cited);

  gzFile works = gzopen("works.jsonl.gz", "wb6");
  if (works == nullptr) Die("cannot create works.jsonl.gz");
  long long written = 0, target = megabytes * (1LL << 20);
  long copies = 0;
  for (long k = 1; written < target; ++k) {
    for (const std::string& object : objects) {
      std::string line = object;
      std::string copy = std::to_string(k);
      // "https://openalex.org/W<copy>0<number>", "https://doi.org/10.9999/<copy>/<doi>".
      Prefix(line, "id", 22, copy + "0");
      Prefix(line, "doi", 16, "10.9999/" + copy + "/");
      Prefix(line, "title", 0, copy + " ");
      Prefix(line, "display_name", 0, copy + " ");
      line += '\n';
      if (gzwrite(works, line.data(), static_cast<unsigned>(line.size())) !=
          static_cast<int>(line.size())) {
        Die("cannot write works.jsonl.gz");
      }
      written += static_cast<long long>(line.size());
      ++copies;
    }
  }
  gzclose(works);
  std::fprintf(stderr, "generated %lld bytes of JSON Lines (%ld works) in %.1f s\n", written,
               copies, Seconds(start));
  std::system("sync");

  std::vector<double> zcat_seconds, convert_seconds;
  long peak_kib = 0;
  std::string summary;
  for (int round = 0; round < rounds; ++round) {
    bench::Ran zcat =
        bench::Run({.argv = {"/usr/bin/env", "zcat", "works.jsonl.gz"}, .quiet_out = true});
    if (!zcat.ok()) Die("zcat failed");
    zcat_seconds.push_back(zcat.seconds);
    bench::Ran converted = bench::Run(
        {.argv = {convert, "-f", "-o", "out.ris", "--cited", "cited.jsonl", "works.jsonl.gz"},
         .quiet_err = true});
    if (!converted.ok()) Die("refyears-convert failed");
    convert_seconds.push_back(converted.seconds);
    peak_kib = std::max(peak_kib, converted.peak_kib);
  }
  double zcat = bench::Median(zcat_seconds), converted = bench::Median(convert_seconds);
  long long compressed = static_cast<long long>(fs::file_size("works.jsonl.gz"));
  std::printf(
      "| JSON Lines | gzip | works | cited records | zcat | conversion | ratio | peak "
      "memory |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  std::printf("| %.0f MB | %.0f MB | %ld | %ld | %.2f s | %.2f s | %.2f | %.1f MB |\n",
              written / 1e6, compressed / 1e6, copies, n, zcat, converted, converted / zcat,
              peak_kib / 1024.0);
  if (!keep) {
    fs::remove("works.jsonl.gz");
    fs::remove("cited.jsonl");
    fs::remove("out.ris");
    fs::remove("convert-log.csv");
  }
  return 0;
}
