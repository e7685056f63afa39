// The cited-work matcher at scale, and its effect on real runs.
//
//   match_bench [--references N] [--mode none|exact|variants]
//   match_bench --table [--references N]
//   match_bench --tables DIR... [--years] [--members]
//
// Without --tables: generates cited references in the shapes the exports
// carry (Scopus with and without a title, Web of Science, a DOI appended,
// upper case), about N of them (10 million by default) over the cited years
// 1900 to 2020, each year's distinct texts with their counts handed to the
// matcher as the report hands them, one year at a time. Each mode runs in a
// child process of its own, so that its peak memory is its own; the table
// gives the time spent in the matcher, the time including the generation of
// the texts, the works found and the peak resident memory. "none" (every
// distinct text a work) is the grouping without matching.
//
// With --table: writes the generated references as rows of a cr.dbf in the
// current folder (in cited-year order, shuffled within each year, as rpy.ntx
// hands them to the report), then times two passes over it, three times each
// in turn, and gives the fastest of each: reading the rows and counting each
// year's distinct texts (what the report does without matching), and the same
// with the variant matcher on each year's texts.
// The file (about 2.7 GB for 10 million rows) is removed afterwards.
//
// With --tables: reads DIR/cr.dbf of each run folder and prints, per export,
// the distinct texts, the works after folded-text matching (exact) and after
// all rules (variants), and the number of years whose leading work or its
// count changes between the two; --years adds a line per cited year, and
// --members every text of a work of several texts, with the rule that joined it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_support.h"
#include "match/work_matcher.h"
#include "storage/table.h"

namespace {

using refyears::match::MatchYear;
using refyears::match::Membership;
using refyears::match::Mode;
using refyears::match::ReferenceText;

using bench::Die;
using bench::Seconds;

const char* ModeName(Mode mode) {
  return mode == Mode::kNone ? "none" : mode == Mode::kExact ? "exact" : "variants";
}

// ---------------------------------------------------------------------------
// Generated references.

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {
    const char* syllables[] = {"ka", "mo",  "ri",  "tan", "be", "lu", "sch", "ver", "no", "das",
                               "el", "phi", "gro", "wu",  "zh", "an", "ost", "mar", "li", "en"};
    for (int i = 0; i < 6000; ++i) {
      std::string s;
      int n = 2 + i % 3;
      for (int k = 0; k < n; ++k) s += syllables[(i * 7 + k * 13 + i / 20) % 20];
      s[0] = static_cast<char>(s[0] - 32);
      surnames_.push_back(s);
    }
    const char* words[] = {"magnetic", "recording",  "media",    "patterned", "analysis",
                           "model",    "theory",     "films",    "growth",    "structure",
                           "dynamics", "network",    "learning", "spin",      "thin",
                           "density",  "noise",      "channel",  "coding",    "measurement",
                           "effect",   "properties", "high",     "novel",     "system"};
    for (int i = 0; i < 2500; ++i) {
      vocabulary_.push_back(std::string(words[i % 25]) + (i < 25 ? "" : std::to_string(i / 25)));
    }
    for (int i = 0; i < 300; ++i) {
      journals_.push_back({"Journal of Applied Studies " + std::to_string(i),
                           "J. Appl. Stud. " + std::to_string(i),
                           "J APPL STUD " + std::to_string(i)});
    }
  }

  // The distinct texts of one cited year, about `count` of them.
  std::vector<ReferenceText> Year(int year, std::size_t count) {
    std::vector<ReferenceText> texts;
    texts.reserve(count + 8);
    for (std::uint64_t work = 0; texts.size() < count; ++work) {
      const std::string& surname = surnames_[Pick(surnames_.size())];
      std::string initials(1, static_cast<char>('A' + Pick(26)));
      if (Pick(2)) initials += static_cast<char>('A' + Pick(26));
      std::string dotted;
      for (char c : initials) dotted += std::string(1, c) + ".";
      std::string title;
      for (std::size_t w = 0, n = 5 + Pick(8); w < n; ++w) {
        title += (w ? " " : "") + vocabulary_[Pick(vocabulary_.size())];
      }
      title[0] = static_cast<char>(title[0] - 32);
      const auto& journal = journals_[Pick(journals_.size())];
      std::string volume = std::to_string(1 + Pick(300));
      std::uint64_t first = 1 + Pick(9000);
      std::string pages = std::to_string(first) + "-" + std::to_string(first + 1 + Pick(20));
      std::string doi =
          Pick(2) ? "10.1000/j." + std::to_string(year) + "." + std::to_string(work) : "";
      std::string y = std::to_string(year);
      std::string issue = std::to_string(1 + Pick(12));
      std::string coauthor = surnames_[Pick(surnames_.size())] + ", K., ";
      std::size_t variants = 1 + (Pick(3) == 0 ? Pick(5) : 0);
      for (std::size_t v = 0; v < variants && texts.size() < count; ++v) {
        std::string t;
        switch ((work + v) % 5) {
          case 0:
            t = surname + ", " + dotted + ", " + coauthor + title + " (" + y + ") " + journal[0] +
                ", " + volume + " (" + issue + "), pp. " + pages + ";";
            break;
          case 1:
            t = surname + ", " + dotted + ", (" + y + ") " + journal[1] + ", " + volume + ", p. " +
                std::to_string(first) + ";";
            break;
          case 2:
            t = surname + " " + initials + ", " + y + ", " + journal[2] + ", V" + volume + ", P" +
                std::to_string(first) + (doi.empty() ? "" : ", DOI " + doi);
            break;
          case 3:
            t = surname + ", " + dotted + ", " + title + " (" + y + ") " + journal[1] + ", " +
                volume + ", pp. " + pages + (doi.empty() ? "" : ". , DOI " + doi) + ";";
            break;
          default:  // the first form in upper case, without its points
            t = surname + ", " + initials + ", " + coauthor + title + " (" + y + ") " + journal[0] +
                ", " + volume + " (" + issue + "), pp " + pages;
            for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        texts.push_back({std::move(t), 1 + (Pick(10) == 0 ? Pick(50) : Pick(3))});
      }
    }
    return texts;
  }

 private:
  std::uint64_t Pick(std::uint64_t n) { return random_() % n; }

  std::mt19937_64 random_;
  std::vector<std::string> surnames_;
  std::vector<std::string> vocabulary_;
  std::vector<std::array<std::string, 3>> journals_;
};

// The cited years 1900 to 2020, weighted as citations are (growing about 5 %
// a year), and the distinct texts of each for about `references` references.
struct YearPlan {
  static constexpr int first = 1900, last = 2020;
  explicit YearPlan(std::uint64_t references) {
    for (int y = first; y <= last; ++y) total += weight.emplace_back(std::exp(0.05 * (y - first)));
    distinct = static_cast<double>(references) / (0.9 * 2.0 + 0.1 * 25.5);  // the mean count
  }
  std::size_t Texts(int year) const {
    return static_cast<std::size_t>(distinct * weight[year - first] / total);
  }
  std::vector<double> weight;
  double total = 0, distinct = 0;
};

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One mode over the generated years, in this (child) process.
void RunGenerated(std::uint64_t references, Mode mode) {
  YearPlan plan(references);
  Generator generator(20261220);
  double in_matcher = 0;
  std::uint64_t refs = 0, texts = 0, works = 0;
  std::size_t largest = 0;
  auto start = std::chrono::steady_clock::now();
  for (int y = plan.first; y <= plan.last; ++y) {
    std::vector<ReferenceText> year = generator.Year(y, plan.Texts(y));
    for (const auto& t : year) refs += t.ncr;
    texts += year.size();
    largest = std::max(largest, year.size());
    auto before = std::chrono::steady_clock::now();
    std::vector<Membership> members = MatchYear(year, mode);
    in_matcher += Seconds(before);
    std::size_t year_works = 0;
    for (const auto& m : members) year_works = std::max(year_works, m.work + 1);
    works += year_works;
  }
  double total = Seconds(start);
  std::printf("| %s | %llu | %llu | %zu | %llu | %.2f | %.2f | %.0f |\n", ModeName(mode),
              static_cast<unsigned long long>(refs), static_cast<unsigned long long>(texts),
              largest, static_cast<unsigned long long>(works), in_matcher, total,
              PeakKilobytes() / 1024.0);
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// Real runs.

struct YearTexts {
  std::vector<ReferenceText> texts;
  std::unordered_map<std::string, std::size_t> index;
};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

int YearOfField(std::string_view raw) {
  int year = 0;
  for (char c : raw) {
    if (c >= '0' && c <= '9') year = year * 10 + (c - '0');
  }
  return year;
}

struct Leading {
  std::uint64_t ncr = 0;
  std::size_t first_text = 0;
};

// The work with the most citations (the earliest on ties), by its first text.
Leading LeadingWork(const std::vector<ReferenceText>& texts, const std::vector<Membership>& m) {
  std::vector<std::uint64_t> ncr;
  std::vector<std::size_t> first;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (m[i].work >= ncr.size()) {
      ncr.resize(m[i].work + 1, 0);
      first.resize(m[i].work + 1, i);
    }
    ncr[m[i].work] += texts[i].ncr;
  }
  Leading best;
  for (std::size_t w = 0; w < ncr.size(); ++w) {
    if (ncr[w] > best.ncr) best = {ncr[w], first[w]};
  }
  return best;
}

std::size_t Works(const std::vector<Membership>& members) {
  std::size_t works = 0;
  for (const auto& m : members) works = std::max(works, m.work + 1);
  return works;
}

// The generated years as cr rows, then the report's pass without and with matching.
void RunTable(std::uint64_t references) {
  const std::string path = "cr.dbf";
  {
    auto table = refyears::Table::Create(path, {{"NR", refyears::FieldType::kCharacter, 9, 0},
                                                {"CRNR", refyears::FieldType::kCharacter, 4, 0},
                                                {"CR", refyears::FieldType::kCharacter, 254, 0},
                                                {"RPY", refyears::FieldType::kNumeric, 4, 0}});
    if (!table) Die("cr.dbf: cannot be created");
    YearPlan plan(references);
    Generator generator(20261220);
    std::mt19937_64 shuffle(7);
    std::string row;
    for (int y = plan.first; y <= plan.last; ++y) {
      std::vector<ReferenceText> year = generator.Year(y, plan.Texts(y));
      std::vector<std::uint32_t> order;
      for (std::uint32_t i = 0; i < year.size(); ++i) order.insert(order.end(), year[i].ncr, i);
      std::shuffle(order.begin(), order.end(), shuffle);
      char rpy[8];
      std::snprintf(rpy, sizeof rpy, "%4d", y);
      for (std::uint32_t i : order) {
        row.assign("n1       1   ");
        row += year[i].text.substr(0, 254);
        row.resize(9 + 4 + 254, ' ');
        row += rpy;
        table->AppendRecord(row);
      }
    }
  }
  // The passes alternate, three times each; the table gives the fastest of
  // each, so that a busy machine or disk weighs on both alike.
  struct Pass {
    double seconds = 1e300, matcher = 0;
    std::uint64_t rows = 0, works = 0;
    int years = 0;
  } passes[2];
  for (int round = 0; round < 3; ++round) {
    for (bool match : {false, true}) {
      auto start = std::chrono::steady_clock::now();
      auto table = refyears::Table::Open(path);
      if (!table) Die("cr.dbf: cannot be opened");
      int cr = table->FieldIndex("cr"), rpy = table->FieldIndex("rpy");
      Pass pass;
      double matcher = 0;
      YearTexts year;
      int current = -1;
      auto finish = [&] {
        if (current < 0) return;
        ++pass.years;
        if (match) {
          auto before = std::chrono::steady_clock::now();
          pass.works += Works(MatchYear(year.texts, Mode::kVariants));
          matcher += Seconds(before);
        } else {
          pass.works += year.texts.size();
        }
        year = {};
      };
      for (table->GoTop(); !table->Eof(); table->Skip(1)) {
        ++pass.rows;
        int y = YearOfField(table->Raw(rpy));
        if (y != current) {
          finish();
          current = y;
        }
        std::string_view text = TrimBlanks(table->Raw(cr));
        auto [it, added] = year.index.try_emplace(std::string(text), year.texts.size());
        if (added) year.texts.push_back({std::string(text), 0});
        ++year.texts[it->second].ncr;
      }
      finish();
      pass.seconds = Seconds(start);
      pass.matcher = matcher;
      if (pass.seconds < passes[match].seconds) passes[match] = pass;
    }
  }
  std::printf(
      "| pass | cr rows | cited years | works | seconds | in the matcher |\n"
      "|---|---:|---:|---:|---:|---:|\n");
  for (bool match : {false, true}) {
    const Pass& p = passes[match];
    std::printf("| %s | %llu | %d | %llu | %.2f | %.2f |\n", match ? "variants" : "no matching",
                static_cast<unsigned long long>(p.rows), p.years,
                static_cast<unsigned long long>(p.works), p.seconds, p.matcher);
  }
  std::printf("ratio: %.2f\n", passes[1].seconds / passes[0].seconds);
  std::remove(path.c_str());
  std::printf("peak MB: %.0f\n", PeakKilobytes() / 1024.0);
}

struct Totals {
  std::uint64_t rows = 0, texts = 0, exact = 0, variants = 0;
  int years = 0, changed = 0;
};

Totals RunTables(const std::string& dir, bool per_year, bool members) {
  auto table = refyears::Table::Open(dir + "/cr.dbf");
  if (!table) Die(dir + "/cr.dbf: cannot be opened");
  int cr = table->FieldIndex("cr"), rpy = table->FieldIndex("rpy");
  if (cr < 0 || rpy < 0) Die(dir + "/cr.dbf: no fields cr and rpy");
  std::map<int, YearTexts> years;
  Totals totals;
  for (table->GoTop(); !table->Eof(); table->Skip(1)) {
    ++totals.rows;
    std::string text(TrimBlanks(table->Raw(cr)));
    YearTexts& year = years[YearOfField(table->Raw(rpy))];
    auto [it, added] = year.index.try_emplace(text, year.texts.size());
    if (added) year.texts.push_back({text, 0});
    ++year.texts[it->second].ncr;
  }
  for (const auto& [rpy_value, year] : years) {
    auto exact = MatchYear(year.texts, Mode::kExact);
    auto variants = MatchYear(year.texts, Mode::kVariants);
    Leading a = LeadingWork(year.texts, exact), b = LeadingWork(year.texts, variants);
    bool changed = a.ncr != b.ncr || variants[a.first_text].work != variants[b.first_text].work;
    totals.texts += year.texts.size();
    totals.exact += Works(exact);
    totals.variants += Works(variants);
    ++totals.years;
    totals.changed += changed ? 1 : 0;
    if (members) {  // the works of several texts, for reading the joins
      std::vector<std::size_t> size(Works(variants), 0);
      for (const auto& m : variants) ++size[m.work];
      for (std::size_t i = 0; i < variants.size(); ++i) {
        if (size[variants[i].work] < 2) continue;
        std::printf("%d\t%zu\t%s\t%s\n", rpy_value, variants[i].work, variants[i].rule.c_str(),
                    year.texts[i].text.c_str());
      }
    }
    if (per_year) {
      std::printf("%s\t%d\t%zu\t%zu\t%zu\t%s\n", dir.c_str(), rpy_value, year.texts.size(),
                  Works(exact), Works(variants), changed ? "leading work changes" : "");
    }
  }
  return totals;
}

void PrintTotals(const std::string& name, const Totals& t) {
  std::printf("| %s | %llu | %llu | %llu | %llu | %d | %d |\n", name.c_str(),
              static_cast<unsigned long long>(t.rows), static_cast<unsigned long long>(t.texts),
              static_cast<unsigned long long>(t.exact), static_cast<unsigned long long>(t.variants),
              t.years, t.changed);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t references = 10'000'000;
  std::vector<Mode> modes = {Mode::kNone, Mode::kExact, Mode::kVariants};
  std::vector<std::string> tables;
  bool per_year = false, members = false, table_scale = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--references" && i + 1 < argc) {
      references = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--mode" && i + 1 < argc) {
      std::string m = argv[++i];
      if (m == "none")
        modes = {Mode::kNone};
      else if (m == "exact")
        modes = {Mode::kExact};
      else if (m == "variants")
        modes = {Mode::kVariants};
      else
        Die("--mode takes none, exact or variants");
    } else if (arg == "--table") {
      table_scale = true;
    } else if (arg == "--tables") {
      while (i + 1 < argc && argv[i + 1][0] != '-') tables.push_back(argv[++i]);
    } else if (arg == "--years") {
      per_year = true;
    } else if (arg == "--members") {
      members = true;
    } else {
      Die("usage: match_bench [--references N] [--mode none|exact|variants] | --table | --tables "
          "DIR... "
          "[--years] [--members]");
    }
  }
  if (table_scale) {
    RunTable(references);
    return 0;
  }
  if (!tables.empty()) {
    std::vector<std::pair<std::string, Totals>> rows;
    Totals all;
    for (const auto& dir : tables) {
      Totals t = RunTables(dir, per_year, members);
      rows.emplace_back(dir.substr(dir.find_last_of('/') + 1), t);
      all.rows += t.rows;
      all.texts += t.texts;
      all.exact += t.exact;
      all.variants += t.variants;
      all.years += t.years;
      all.changed += t.changed;
    }
    std::printf(
        "| export | cr rows | distinct texts | works (exact) | works (variants) | "
        "cited years | leading work changes |\n|---|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& [name, t] : rows) PrintTotals(name, t);
    PrintTotals("all", all);
    return 0;
  }
  std::printf(
      "| mode | references | distinct texts | largest year | works | matcher s | "
      "with generation s | peak MB |\n|---|---:|---:|---:|---:|---:|---:|---:|\n");
  std::fflush(stdout);
  for (Mode mode : modes) {
    pid_t child = fork();
    if (child < 0) Die(std::string("fork: ") + std::strerror(errno));
    if (child == 0) {
      RunGenerated(references, mode);
      std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("a benchmark child failed");
  }
  return 0;
}
