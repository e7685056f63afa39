// refyears-convert at scale: generates a Scopus CSV export of about 1 GB (by
// default) in the current folder, in the 2023-25 layout (about 40 references
// per paper, abstracts, authors, addresses, keywords, quoted cells with
// commas, quotes and line breaks), converts it with the refyears-convert
// executable, and times the conversion against a plain copy of the same
// bytes (read the export, write as many bytes as the conversion wrote). The
// peak memory is the child's maximum resident set.
//
//   convert_bench [--convert PATH] [--megabytes N] [--sync] [--keep]
//
// refyears-convert is looked for next to the benchmark unless --convert
// names it. With --sync both timings include getting the bytes onto the
// disk: sync after the conversion, fsync of the copy. Prints a Markdown table.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

using bench::Die;
using bench::Seconds;

// Makes synthetic papers from one seeded random engine, so a given build produces the same export
// on each run and timings can be compared. The private helpers all draw from that engine, which
// means that adding, removing or reordering a draw changes all the text after it.
class CsvWriter {
 public:
  explicit CsvWriter(unsigned seed) : random_(seed) {}

  // The byte order mark comes first, then 26 column names. Record writes its cells by position, so
  // a column added, dropped or moved here needs the same change there.
  static std::string Header() {
    return "\xEF\xBB\xBF\"Authors\",\"Author full names\",\"Title\",\"Year\",\"Source title\","
           "\"Volume\",\"Issue\",\"Page start\",\"Page end\",\"Cited by\",\"DOI\",\"Link\","
           "\"Affiliations\",\"Abstract\",\"Author Keywords\",\"Index Keywords\",\"Funding "
           "Details\",\"References\",\"Correspondence Address\",\"Publisher\",\"ISSN\","
           "\"Language of Original Document\",\"Abbreviated Source Title\",\"Document Type\","
           "\"Source\",\"EID\"\n";
  }

  // Appends one row to `out` without clearing it, so the caller can gather many rows into one
  // write. `n` goes into the DOI, the link and the EID, which keeps these distinct as long as the
  // caller never repeats a number.
  void Record(long n, std::string& out) {
    int authors = Between(1, 8);
    std::string names, full;
    for (int i = 0; i < authors; ++i) {
      if (i > 0) names += "; ", full += "; ";
      std::string surname = Word(true);
      names += surname + " " + static_cast<char>('A' + Between(0, 25)) + ".";
      // The surname is drawn once and used in both lists, so the short and the full name of an
      // author agree. The number in brackets depends on the paper alone: in record 1, all authors
      // carry 57000000001.
      full += surname + ", " + Word(true) + " (" + std::to_string(57000000000L + n) + ")";
    }
    // Start pages end at 500 and end pages begin at 501, so a page range never runs backwards. The
    // year and the other numbers go out unquoted, as they hold no comma.
    out += Cell(names) + "," + Cell(full) + "," + Cell(Sentence(8)) + "," +
           std::to_string(Between(1990, 2025)) + "," + Cell(Sentence(4)) + "," +
           std::to_string(Between(1, 300)) + "," + std::to_string(Between(1, 12)) + "," +
           std::to_string(Between(1, 500)) + "," + std::to_string(Between(501, 900)) + "," +
           std::to_string(Between(0, 3000)) + ",\"10.1000/bench." + std::to_string(n) + "\"," +
           Cell("https://www.scopus.com/inward/record.uri?eid=2-s2.0-" + std::to_string(n)) + ",";
    std::string addresses;
    for (int i = 0; i < authors; ++i) {
      if (i > 0) addresses += "; ";
      addresses += "Department of " + Word(true) + ", University of " + Word(true) + ", " +
                   Word(true) + ", Country";
    }
    // The funding text is the same in each row and is the hard case for a CSV reader: a comma,
    // quotes and a line break in one cell. A row therefore spans two physical lines, and counting
    // lines does not count records.
    out += Cell(addresses) + "," + Cell(Paragraphs()) + "," + Cell(Keywords()) + "," +
           Cell(Keywords()) + "," + Cell("Agency, \"AG\", 123\n456") + "," + Cell(References()) +
           "," + Cell(Word(true) + " " + "A.; Department, University; email: a@b.org") + "," +
           Cell("Publisher") + ",\"12345678\",English," + Cell(Sentence(2)) + ",Article,Scopus," +
           "2-s2.0-" + std::to_string(n) + "\n";
  }

 private:
  // Both ends are included, so an index into ten syllables is Between(0, 9).
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string Word(bool capital) {
    static const char* kSyllables[] = {"ka", "lo", "mi", "ne",  "ru",
                                       "sa", "to", "vi", "ber", "dan"};
    std::string word;
    for (int i = Between(2, 4); i > 0; --i) word += kSyllables[Between(0, 9)];
    if (capital) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
  }

  std::string Sentence(int words) {
    std::string text = Word(true);
    for (int i = 1; i < words; ++i) text += " " + Word(false);
    return text;
  }

  std::string Paragraphs() {
    std::string text;
    for (int i = Between(5, 30); i > 0; --i) text += Sentence(Between(8, 20)) + ". ";
    return text;
  }

  std::string Keywords() {
    std::string text;
    for (int i = Between(3, 10); i > 0; --i) text += (text.empty() ? "" : "; ") + Sentence(2);
    return text;
  }

  // Builds 20 to 60 references, 40 on average, joined by "; ". None of the parts contains a
  // semicolon, so that separator marks the boundaries unambiguously. Each author ends in "., ",
  // which lets the title follow directly, as in "Kalo B., Mine tosa ...".
  std::string References() {
    std::string text;
    for (int i = Between(20, 60); i > 0; --i) {
      if (!text.empty()) text += "; ";
      for (int a = Between(1, 4); a > 0; --a) {
        text += Word(true) + " " + static_cast<char>('A' + Between(0, 25)) + "., ";
      }
      text += Sentence(Between(4, 12)) + ", " + Sentence(3) + ", " +
              std::to_string(Between(1, 200)) + ", pp. " + std::to_string(Between(1, 400)) + "-" +
              std::to_string(Between(401, 900)) + ", (" + std::to_string(Between(1900, 2025)) + ")";
    }
    return text;
  }

  // Quotes a cell in the CSV way: a quote inside the text is doubled, so a"b becomes "a""b".
  // Commas and line breaks need nothing more than the enclosing quotes.
  static std::string Cell(const std::string& text) {
    std::string cell = "\"";
    for (char c : text) {
      if (c == '"') cell += '"';
      cell += c;
    }
    return cell + "\"";
  }

  std::mt19937 random_;
};

// A plain copy: read `from` in 1 MiB blocks, write `bytes` bytes to `to`.
double PlainCopy(const std::string& from, const std::string& to, long long bytes, bool sync) {
  auto start = std::chrono::steady_clock::now();
  int in = open(from.c_str(), O_RDONLY);
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) Die("cannot open the copy files");
  std::vector<char> block(1 << 20);
  long long left = bytes;
  while (true) {
    ssize_t got = read(in, block.data(), block.size());
    if (got <= 0) break;
    // Reading goes on to the end of the export even when enough has been written, because the copy
    // has to read the whole input as its half of the comparison. With 300 bytes left and a full
    // block read, 300 are written; after that `put` is 0 and the write is skipped.
    ssize_t put = static_cast<ssize_t>(std::min<long long>(got, left));
    if (put > 0 && write(out, block.data(), put) != put) Die("copy write failed");
    left -= put;
  }
  // Reached with bytes left when the conversion wrote more than the export holds. The last block
  // is written again until the count is met; the content does not matter, only the volume.
  while (left > 0) {
    ssize_t put = static_cast<ssize_t>(std::min<long long>(block.size(), left));
    if (write(out, block.data(), put) != put) Die("copy write failed");
    left -= put;
  }
  // Comes before the clock is read, so the time to reach the disk counts towards the copy.
  if (sync) fsync(out);
  close(in);
  close(out);
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  // When the benchmark is started by bare name, argv[0] has no folder part and this becomes a name
  // relative to the current folder. The launch uses execv, which does not search PATH.
  std::string convert = (fs::path(argv[0]).parent_path() / "refyears-convert").string();
  long megabytes = 1024;
  bool keep = false;
  bool sync = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--convert" && i + 1 < argc) {
      convert = argv[++i];
    } else if (arg == "--megabytes" && i + 1 < argc) {
      megabytes = std::atol(argv[++i]);
    } else if (arg == "--sync") {
      sync = true;
    } else if (arg == "--keep") {
      keep = true;
    } else {
      Die("usage: convert_bench [--convert PATH] [--megabytes N] [--sync] [--keep]");
    }
  }
  // Checked before generating, so a wrong path fails at once and not after a gigabyte has been
  // written.
  if (!fs::exists(convert)) Die(convert + " not found");

  // Generate the export.
  auto start = std::chrono::steady_clock::now();
  FILE* file = std::fopen("bench.csv", "wb");
  if (file == nullptr) Die("cannot create bench.csv");
  CsvWriter writer(2026);
  std::string chunk = CsvWriter::Header();
  long records = 0;
  long long written = 0, target = megabytes * (1LL << 20);
  while (written < target) {
    writer.Record(++records, chunk);
    // Rows gather in memory and are written about 1 MiB at a time. `written` grows only at these
    // flushes, so the loop can pass the target by up to about one chunk.
    if (chunk.size() > (1 << 20)) {
      written += static_cast<long long>(std::fwrite(chunk.data(), 1, chunk.size(), file));
      chunk.clear();
    }
  }
  // The loop ends right after a flush, with the chunk empty, so this adds bytes only when the
  // target was 0 or less and the loop never ran: the file is then just the header.
  written += static_cast<long long>(std::fwrite(chunk.data(), 1, chunk.size(), file));
  std::fclose(file);
  std::fprintf(stderr, "generated %lld bytes, %ld records in %.1f s\n", written, records,
               Seconds(start));
  // Gets the generated bytes onto the disk now, so that writing them back does not compete with
  // the conversion being timed.
  std::system("sync");

  // Convert it in a child process, whose peak memory wait4 reports.
  fs::remove("scopus.ris");
  const bench::Ran converted = bench::Run({.argv = {convert, "bench.csv"}, .quiet_err = true});
  double convert_seconds = converted.seconds;
  if (sync) {
    start = std::chrono::steady_clock::now();
    std::system("sync");
    convert_seconds += Seconds(start);
  }
  if (!converted.ok()) Die("refyears-convert failed");
  long long output = static_cast<long long>(fs::file_size("scopus.ris"));
  // Flushes the converted file outside both timings, so the copy does not start with that
  // write-back still pending.
  std::system("sync");

  double copy_seconds = PlainCopy("bench.csv", "copy.bin", output, sync);
  std::system("sync");

  std::printf("| export | records | output | conversion | plain copy | ratio | peak memory |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
  // File sizes are in units of 1,000,000 bytes, so the default target of 1024 shows as about 1074
  // MB. The peak arrives in KiB and is divided by 1024.
  std::printf("| %.0f MB | %ld | %.0f MB | %.2f s | %.2f s | %.2f | %.1f MB |\n", written / 1e6,
              records, output / 1e6, convert_seconds, copy_seconds, convert_seconds / copy_seconds,
              converted.peak_kib / 1024.0);
  if (!keep) {
    fs::remove("bench.csv");
    fs::remove("scopus.ris");
    fs::remove("convert-log.csv");
  }
  // The copy goes even with --keep. Die exits straight away, so after a failure the files made so
  // far stay in the folder.
  fs::remove("copy.bin");
  return 0;
}
