/*
 * Tests the NTX index from single key bytes up to trees of three levels. Most tests follow one
 * path: values are encoded into fixed-width keys, sorted with record numbers from 1, fed to Build
 * or Insert, and then compared with a reference through the cursor. After Close the file is read
 * again and parsed by ParseNtx and WalkNtx, so that the stored bytes are checked apart from the
 * index's own reading. The order is important: Builder expects sorted entries, and the file is
 * compared only once the index is closed. Later tests add an external reader and failing file
 * operations.
 */
#include "storage/ntx.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/file_size_limit.h"
#include "support/ntx_file_view.h"
#include "support/support.h"

namespace refyears {
namespace {

using testing::FileSizeLimit;
using testing::Printable;
using testing::ReadFile;
using testing::ScratchDir;

// Keeps the low 8 bits of each value, so zero bytes and bytes above 0x7F can be listed, which a
// plain string literal would make awkward.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// ---------------------------------------------------------------------------
// Numeric keys: the field text with leading zeros, negative values mirrored so
// that unsigned byte order is numeric order.

TEST(NtxKey, EncodesAndDecodesTheValues) {
  // A negative value is written as its zero-padded digits with each digit d replaced by the byte
  // 0x2C - d; a decimal point stays. For -12 in width 10 the digits 0000000012 become eight
  // commas, then 0x2B '+' and 0x2A '*'. These bytes lie below '0' (0x30), so negatives come before
  // zero, and a larger digit gives a smaller byte, so -12 comes before -5.
  struct {
    Number value;
    int size, decimals;
    std::string key;
  } cases[] = {
      {1998, 4, 0, "1998"},
      {0, 4, 0, "0000"},
      {1998, 5, 0, "01998"},
      {0, 10, 0, "0000000000"},
      {-1, 10, 0, ",,,,,,,,,+"},
      {-5, 10, 0, ",,,,,,,,,'"},
      {-12, 10, 0, ",,,,,,,,+*"},
      {-2003, 10, 0, ",,,,,,*,,)"},
      {-123456789, 10, 0, Bytes({0x2C, 0x2B, 0x2A, 0x29, 0x28, 0x27, 0x26, 0x25, 0x24, 0x23})},
      {Number::Fraction(-3.75), 7, 2, Bytes({0x2C, 0x2C, 0x2C, 0x29, 0x2E, 0x25, 0x27})},
      {Number::Fraction(1.25), 7, 2, "0001.25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.key));
    EXPECT_EQ(EncodeNumericKey(c.value, c.size, c.decimals), c.key);
    // Decoding gets neither width nor decimals: sign and decimal point must be recognisable from
    // the key bytes alone.
    EXPECT_EQ(DecodeNumericKey(c.key), c.value);
  }
}

TEST(NtxKey, NegatedZeroIsZero) {
  EXPECT_EQ(EncodeNumericKey(-Number(0), 10, 0), "0000000000");
  EXPECT_EQ(EncodeNumericKey(Number::Fraction(-0.001), 7, 2), "0000.00");
}

// A value too wide for the key takes the extreme key of its sign, so that it
// still sorts after (or before) every key that fits.
TEST(NtxKey, ValueTooWideTakesTheExtremeKey) {
  EXPECT_EQ(EncodeNumericKey(123456, 4, 0), "9999");
  // The first position stays a mirrored zero, so the lowest key of width 4 is -999, not -9999, as
  // the decoded value below confirms.
  EXPECT_EQ(EncodeNumericKey(-123456, 4, 0), Bytes({0x2C, 0x23, 0x23, 0x23}));
  EXPECT_EQ(EncodeNumericKey(Number::Fraction(12345.5), 7, 2), "9999.99");
  EXPECT_EQ(DecodeNumericKey(EncodeNumericKey(-123456, 4, 0)), Number(-999));
}

TEST(NtxKey, ByteOrderIsNumericOrder) {
  // Each key must be strictly greater than the one before, including the step from -1 to 0, where
  // the bytes change from mirrored to plain digits.
  std::string previous = EncodeNumericKey(-3000, 10, 0);
  for (int v = -2999; v <= 3000; ++v) {
    std::string key = EncodeNumericKey(v, 10, 0);
    ASSERT_LT(previous, key) << v;  // std::string compares bytes as unsigned
    previous = key;
  }
}

TEST(NtxKey, ItemsPerPage) {
  // The figures follow from a page of 1024 bytes: 2 for the count, and for each item a 2-byte
  // offset, 8 bytes of child and record number, and the key, with one slot more than the maximum.
  // Key size 4 gives 1022 / 14 = 73 slots, so 72 items. The maximum is also rounded down to an
  // even number: size 5 gives 1022 / 15 = 68 slots, 67 items, hence 66. Key size 0 yields 0.
  struct {
    int key_size, items;
  } cases[] = {{4, 72}, {5, 66}, {10, 50}, {1, 90}, {100, 8}, {200, 2}, {0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(NtxItemsPerPage(c.key_size), c.items) << "key size " << c.key_size;
  }
}

// ---------------------------------------------------------------------------
// Helpers: entries, building, walking.

struct Entry {
  // The encoded bytes at the full key width, not the number itself.
  std::string key;
  uint32_t recno;
  // The record number takes part, so comparing two walks also checks the order among equal keys.
  bool operator==(const Entry& o) const { return key == o.key && recno == o.recno; }
};

// Lets gtest print entries in failure messages; mirrored or padded keys would be hard to read raw.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << "(" << Printable(e.key) << ", " << e.recno << ")";
}

// Expects the entries in final index order, because Builder takes them one after another. The
// result is null if Start or Finish fails, so callers assert on it before use; a write error
// during the Adds comes out at Finish.
std::unique_ptr<NtxIndex> Build(const std::string& path, const std::string& expression,
                                int key_size, const std::vector<Entry>& sorted) {
  NtxIndex::Builder builder;
  if (!builder.Start(path, expression, key_size, 0)) return nullptr;
  for (const Entry& e : sorted) builder.Add(e.key, e.recno);
  return builder.Finish();
}

// Keys of values in record order, sorted as index creation sorts them: by key,
// equal keys in record order.
std::vector<Entry> SortedEntries(const std::vector<int64_t>& values, int key_size) {
  // A multimap keeps equal keys in insertion order, and inserting by record number therefore gives
  // the tie order wanted. The values {1998, 2001, 1998} come out as records 1, 3, 2.
  std::multimap<std::string, uint32_t> order;
  for (size_t i = 0; i < values.size(); ++i) {
    order.emplace(EncodeNumericKey(values[i], key_size, 0), static_cast<uint32_t>(i + 1));
  }
  std::vector<Entry> out;
  for (const auto& [key, recno] : order) out.push_back({key, recno});
  return out;
}

// First returns false on an empty index, so the loop body is skipped and the result is empty.
std::vector<Entry> WalkForward(NtxIndex& index) {
  std::vector<Entry> out;
  for (bool on = index.First(); on; on = index.Next()) out.push_back({index.Key(), index.Recno()});
  return out;
}

std::vector<Entry> WalkBackward(NtxIndex& index) {
  std::vector<Entry> out;
  if (!index.Last()) return out;
  // The loop has to go by the result of Prev: on the first entry Prev returns false but leaves the
  // cursor valid, so a loop on Valid() would not end.
  do {
    out.push_back({index.Key(), index.Recno()});
    // Ends the walk if a broken tree sends the cursor round in a circle; no index built here comes
    // near this size.
    if (out.size() > 10'000'000) break;
  } while (index.Prev());
  return out;
}

std::vector<Entry> Reversed(std::vector<Entry> entries) {
  std::reverse(entries.begin(), entries.end());
  return entries;
}

// ---------------------------------------------------------------------------
// The bytes of an index made in one page.

std::string Zeros(size_t n) { return std::string(n, '\0'); }

TEST(NtxBuilder, WritesRpyOverSixRowsByteForByte) {
  // The two blanks are passed as 0 and get the key "0000", so records 2 and 6 come first in the
  // page.
  ScratchDir dir;
  // rpy: 1998, blank, 2001, 1998, 2003, blank (records 1 to 6)
  auto index = Build("rpy.ntx", "rpy", 4, SortedEntries({1998, 0, 2001, 1998, 2003, 0}, 4));
  ASSERT_TRUE(index);
  // The comparison needs the finished file, so the index is closed before it is read.
  ASSERT_TRUE(index->Close());

  std::string expected = Bytes({0x06, 0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x0C, 0x00, 0x04, 0x00, 0x00, 0x00, 0x48, 0x00, 0x24, 0x00}) +
                         "rpy";
  expected += Zeros(1024 - expected.size());
  std::string page = Bytes({0x06, 0x00});
  // The offset table has 73 entries, one more than the maximum of 72. Items start after the count
  // and the table, at 2 + 73 * 2 = 148, and take 12 bytes each: child, record number and a key of
  // 4. The last slot ends at 148 + 73 * 12 = 1024, exactly the page size.
  for (int i = 0; i <= 72; ++i) page += Bytes({(148 + 12 * i) & 0xFF, (148 + 12 * i) >> 8});
  struct {
    int recno;
    const char* key;
  } items[] = {{2, "0000"}, {6, "0000"}, {1, "1998"}, {4, "1998"}, {3, "2001"}, {5, "2003"}};
  // The child field comes first and is zero in a leaf; the record number follows with its low byte
  // first.
  for (const auto& item : items) page += Zeros(4) + Bytes({item.recno, 0, 0, 0}) + item.key;
  // Slots without an item must be zero bytes, even though the table already points to them.
  page += Zeros(1024 - page.size());
  expected += page;
  ASSERT_EQ(expected.size(), 2048u);
  EXPECT_EQ(Printable(ReadFile("rpy.ntx")), Printable(expected));
}

TEST(NtxBuilder, WritesRpysOverNegatedCounts) {
  ScratchDir dir;
  // The keys are negated counts, so an ascending index lists the largest count first; the two
  // fives keep their record order, 1 before 3.
  auto index = Build("rpys.ntx", "-rpys", 10, SortedEntries({-5, -3, -5, -1}, 10));
  ASSERT_TRUE(index);
  EXPECT_EQ(WalkForward(*index),
            (std::vector<Entry>{
                {",,,,,,,,,'", 1}, {",,,,,,,,,'", 3}, {",,,,,,,,,)", 2}, {",,,,,,,,,+", 4}}));
  ASSERT_TRUE(index->Close());

  const std::string bytes = ReadFile("rpys.ntx");
  ASSERT_EQ(bytes.size(), 2048u);
  std::string header = Bytes({0x06, 0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0x12, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x32, 0x00, 0x19, 0x00}) +
                       "-rpys";
  header += Zeros(1024 - header.size());
  EXPECT_EQ(Printable(bytes.substr(0, 1024)), Printable(header));
  std::string page = Bytes({0x04, 0x00});
  // The same layout for a key of 10 bytes: 51 offsets put the first item at 2 + 51 * 2 = 104, and
  // an item takes 8 + 10 = 18 bytes.
  for (int i = 0; i <= 50; ++i) page += Bytes({(104 + 18 * i) & 0xFF, (104 + 18 * i) >> 8});
  for (auto [recno, key] :
       {std::pair{1, ",,,,,,,,,'"}, {3, ",,,,,,,,,'"}, {2, ",,,,,,,,,)"}, {4, ",,,,,,,,,+"}}) {
    page += Zeros(4) + Bytes({recno, 0, 0, 0}) + key;
  }
  page += Zeros(1024 - page.size());
  EXPECT_EQ(Printable(bytes.substr(1024)), Printable(page));
}

TEST(NtxBuilder, EmptyIndexIsHeaderAndOneEmptyLeaf) {
  ScratchDir dir;
  auto index = Build("e.ntx", "rpy", 4, {});
  ASSERT_TRUE(index);
  // With no entries the cursor has nowhere to stand: every positioning call reports false and
  // Valid() stays false.
  EXPECT_FALSE(index->First());
  EXPECT_FALSE(index->Last());
  EXPECT_FALSE(index->Valid());
  EXPECT_FALSE(index->Seek("1998", 1));
  ASSERT_TRUE(index->Close());
  const std::string bytes = ReadFile("e.ntx");
  ASSERT_EQ(bytes.size(), 2048u);
  // This is 1024 with the low byte first: the root is the single page right after the header.
  EXPECT_EQ(Printable(bytes.substr(4, 4)), Printable(Bytes({0x00, 0x04, 0x00, 0x00})));
  std::string page = Bytes({0x00, 0x00});
  // All 73 offsets are written even when the page holds no item.
  for (int i = 0; i <= 72; ++i) page += Bytes({(148 + 12 * i) & 0xFF, (148 + 12 * i) >> 8});
  page += Zeros(1024 - page.size());
  EXPECT_EQ(Printable(bytes.substr(1024)), Printable(page));
}

// ---------------------------------------------------------------------------
// The tree made at creation: full leaves, separators one level up, and the
// right edge refilled from its left neighbour.

// Keys numbered from..to, one per key.
std::vector<int> Range(int from, int to) {
  // Gives an empty list when from is greater than to, which the case of 0 keys relies on through
  // Range(1, 0).
  std::vector<int> out;
  for (int i = from; i <= to; ++i) out.push_back(i);
  return out;
}

TEST(NtxBuilder, PagesForKeyCounts) {
  struct Page {
    // Position in bytes from the start of the file; the header takes the first 1024, so the first
    // page is at 1024.
    uint32_t offset;
    std::vector<int> keys;
    std::vector<uint32_t> children;  // with the rightmost last; empty for a leaf
  };
  // A leaf holds 72 keys, and the key after a full leaf moves up as separator. If the last leaf
  // ends with fewer than 36 keys, it shares evenly with its left neighbour. With 73 keys it would
  // be empty, so the 72 keys beside the new separator 37 are divided 36 and 36; with 100 the split
  // is 50, 51 as separator, and 49. At 200 the last leaf has 54 keys and nothing moves.
  struct {
    int n;
    uint32_t root;
    std::vector<Page> pages;
  } cases[] = {
      {0, 1024, {{1024, {}, {}}}},
      {6, 1024, {{1024, Range(1, 6), {}}}},
      {72, 1024, {{1024, Range(1, 72), {}}}},
      {73, 3072, {{1024, Range(1, 36), {}}, {2048, Range(38, 73), {}}, {3072, {37}, {1024, 2048}}}},
      {100,
       3072,
       {{1024, Range(1, 50), {}}, {2048, Range(52, 100), {}}, {3072, {51}, {1024, 2048}}}},
      {145,
       3072,
       {{1024, Range(1, 72), {}}, {2048, Range(74, 145), {}}, {3072, {73}, {1024, 2048}}}},
      {146,
       4096,
       {{1024, Range(1, 72), {}},
        {2048, Range(74, 109), {}},
        {3072, Range(111, 146), {}},
        {4096, {73, 110}, {1024, 2048, 3072}}}},
      {200,
       4096,
       {{1024, Range(1, 72), {}},
        {2048, Range(74, 145), {}},
        {3072, Range(147, 200), {}},
        {4096, {73, 146}, {1024, 2048, 3072}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n));
    ScratchDir dir;
    const std::vector<int> keys = Range(1, c.n);
    // Record i holds value i, so key and record number can be checked against each other below.
    std::vector<int64_t> values(keys.begin(), keys.end());
    auto index = Build("cr.ntx", "rpy", 4, SortedEntries(values, 4));
    ASSERT_TRUE(index);
    ASSERT_TRUE(index->Close());
    const std::string bytes = ReadFile("cr.ntx");
    // The header plus the listed pages is the whole file; sharing between leaves must not leave a
    // spare page behind.
    EXPECT_EQ(bytes.size(), 1024 * (c.pages.size() + 1));
    NtxFileView file = ParseNtx(bytes);
    EXPECT_EQ(file.root, c.root);
    for (const Page& expected : c.pages) {
      SCOPED_TRACE("page " + std::to_string(expected.offset));
      ASSERT_EQ(file.pages.count(expected.offset), 1u);
      const NtxPageView& page = file.pages.at(expected.offset);
      std::vector<int> keys;
      for (size_t i = 0; i < page.keys.size(); ++i) {
        keys.push_back(static_cast<int>(DecodeNumericKey(page.keys[i]).whole()));
        EXPECT_EQ(page.recnos[i], static_cast<uint32_t>(keys.back()));  // record i has key i
      }
      EXPECT_EQ(keys, expected.keys);
      std::vector<uint32_t> children = expected.children;
      // Only the length is taken from the page itself; each child field of a leaf must be 0.
      if (children.empty()) children.assign(page.children.size(), 0);
      EXPECT_EQ(page.children, children);
      // The slot after the last key carries a child only, so its record number must be 0.
      EXPECT_EQ(page.rightmost_recno, 0u);
    }
  }
}

// A third level comes with more than m (m + 1) + m keys.
TEST(NtxBuilder, ThirdLevelAfterMTimesMPlusOnePlusMKeys) {
  // With m items per page, two levels hold m separators and m + 1 leaves of m keys. For key size 4
  // that is 72 + 73 * 72 = 5328, for size 10 it is 50 + 51 * 50 = 2600; one key more forces a
  // third level.
  struct {
    int key_size, n, levels;
  } cases[] = {{4, 5328, 2}, {4, 5329, 3}, {10, 2600, 2}, {10, 2601, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE("key size " + std::to_string(c.key_size) + ", n = " + std::to_string(c.n));
    ScratchDir dir;
    std::vector<int64_t> values;
    for (int i = 1; i <= c.n; ++i) values.push_back(c.key_size == 10 ? -i : i);
    auto index = Build("t.ntx", "k", c.key_size, SortedEntries(values, c.key_size));
    ASSERT_TRUE(index);
    ASSERT_TRUE(index->Close());
    int height = 0;
    // Passed as the minimum fill, so the walk also checks that pages other than the root are at
    // least half full at the limits.
    const size_t half = static_cast<size_t>(NtxItemsPerPage(c.key_size) / 2);
    EXPECT_EQ(WalkNtx(ParseNtx(ReadFile("t.ntx")), &height, half).size(), static_cast<size_t>(c.n));
    EXPECT_EQ(height, c.levels);
  }
}

// ---------------------------------------------------------------------------
// Keys entered into an open index: after equal keys, sharing with a neighbour
// when both have room, splitting otherwise.

TEST(NtxInsert, GapFillingUnderRpy2) {
  ScratchDir dir;
  auto index = Build("rpy2.ntx", "rpy", 5, SortedEntries({1998, 2001, 2003}, 5));
  ASSERT_TRUE(index);
  uint32_t recno = 4;
  // These 98 years take records 4 to 101, and the three gaps after them 102 to 104, which leaves
  // recno at 105.
  std::vector<int> appended = Range(1900, 1997);
  for (int year : {1999, 2000, 2002}) appended.push_back(year);
  for (int year : appended) {
    const std::string key = EncodeNumericKey(year, 5, 0);
    ASSERT_TRUE(index->Insert(key, recno)) << year;
    EXPECT_EQ(index->Recno(), recno) << "the cursor stands on the new entry";
    EXPECT_EQ(index->Key(), key);
    ++recno;
  }
  ASSERT_EQ(recno, 105u);
  ASSERT_TRUE(index->Close());

  const std::string bytes = ReadFile("rpy2.ntx");
  EXPECT_EQ(bytes.size(), 4096u);
  NtxFileView file = ParseNtx(bytes);
  EXPECT_EQ(file.version, 2);
  // Adding a page above the old root leaf moves the root to 3072, the last page allocated.
  EXPECT_EQ(file.root, 3072u);
  EXPECT_EQ(file.max_items, 66);
  EXPECT_EQ(file.key_size, 5);

  auto recno_of = [](int year) -> uint32_t {
    switch (year) {
      case 1998:
        return 1;
      case 2001:
        return 2;
      case 2003:
        return 3;
      case 1999:
        return 102;
      case 2000:
        return 103;
      case 2002:
        return 104;
      default:
        // Covers 1900 to 1997, entered in a row from record 4: 1900 - 1896 = 4 and 1997 - 1896 =
        // 101.
        return static_cast<uint32_t>(year - 1896);
    }
  };
  // Builds the expected leaf; it has one child field more than it has keys, all 0.
  auto leaf = [&](int from, int to) {
    NtxPageView page;
    for (int year = from; year <= to; ++year) {
      page.keys.push_back(EncodeNumericKey(year, 5, 0));
      page.recnos.push_back(recno_of(year));
      page.children.push_back(0);
    }
    page.children.push_back(0);
    return page;
  };
  // The original page keeps the upper years, and the page added by the split takes the lower ones.
  // The full right leaf later shares with the left one: at 1997 there are 101 entries, which gives
  // 50 on each side of the separator 1950. The years 1999, 2000 and 2002 then raise the right leaf
  // to 53, still below the maximum of 66.
  EXPECT_EQ(file.pages.at(1024), leaf(1951, 2003));
  EXPECT_EQ(file.pages.at(2048), leaf(1900, 1949));
  NtxPageView root;
  root.keys = {"01950"};
  root.recnos = {54};
  // Children are listed in key order, not file order, so 2048 stands before 1024.
  root.children = {2048, 1024};
  EXPECT_EQ(file.pages.at(3072), root);
}

// An insertion that adds pages counts up the version; one that does not leaves it.
TEST(NtxInsert, VersionCountsInsertionsThatAddPages) {
  ScratchDir dir;
  auto index = Build("v.ntx", "rpy", 4, SortedEntries({1, 2, 3}, 4));
  ASSERT_TRUE(index);
  // 69 insertions on top of 3 entries fill the leaf to exactly 72, the most it can take without a
  // new page.
  for (uint32_t r = 4; r <= 72; ++r) ASSERT_TRUE(index->Insert(EncodeNumericKey(5, 4, 0), r));
  ASSERT_TRUE(index->Close());
  EXPECT_EQ(ParseNtx(ReadFile("v.ntx")).version, 1);

  index = Build("v.ntx", "rpy", 4, SortedEntries(std::vector<int64_t>(72, 7), 4));
  ASSERT_TRUE(index);
  ASSERT_TRUE(index->Insert(EncodeNumericKey(7, 4, 0), 73));  // splits the root leaf
  ASSERT_TRUE(index->Close());
  NtxFileView file = ParseNtx(ReadFile("v.ntx"));
  EXPECT_EQ(file.version, 2);
  // The old leaf, its new sibling and a new root.
  EXPECT_EQ(file.pages.size(), 3u);
}

// ---------------------------------------------------------------------------
// Against a std::multimap: the in-order walk both ways, and Seek to every entry.

struct TreeCase {
  const char* name;
  int key_size;
  int count;
  // Ranges much narrower than count produce many equal keys, which is where the order of entries
  // is hardest to keep.
  int64_t low, high;  // random values in [low, high]
  int levels;         // expected tree height (0: not checked)
};

// Random keys for records 1..count; a value for every record.
std::vector<int64_t> RandomValues(const TreeCase& c, uint32_t seed) {
  // A fixed seed makes a failing run repeatable. The expected heights do not depend on the values
  // drawn, since the shape of a built tree follows from the number of keys.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> value(c.low, c.high);
  std::vector<int64_t> out;
  for (int i = 0; i < c.count; ++i) out.push_back(value(random));
  return out;
}

// Keys of key_size bytes for any key size: the numeric key of width 10,
// padded with 'x'.
std::string WideKey(int64_t value, int key_size) {
  // Equal padding at the end does not change the order of the keys. Up to width 10 there is none,
  // and the key is the plain numeric one.
  std::string key = EncodeNumericKey(value, std::min(key_size, 10), 0);
  key.resize(static_cast<size_t>(key_size), 'x');
  return key;
}

// min_items: the least number of items of a page other than the root; a
// built tree holds at least half a page everywhere.
void ExpectMatchesReference(NtxIndex& index, const std::vector<Entry>& reference,
                            const std::string& path, int levels, size_t min_items = 1) {
  // Takes the index from walking and seeking through to its closed file, so the caller cannot use
  // the cursor afterwards. A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(WalkForward(index), reference);
  ASSERT_EQ(WalkBackward(index), Reversed(reference));
  for (size_t i = 0; i < reference.size(); ++i) {
    const Entry& e = reference[i];
    ASSERT_TRUE(index.Seek(e.key, e.recno)) << "entry " << i << " " << e;
    ASSERT_EQ(index.Recno(), e.recno);
    ASSERT_EQ(index.Key(), e.key);
    // A sought position must be a full cursor position, from which the walk can go on in both
    // directions. Sampling every 97th entry keeps large trees quick.
    if (i % 97 == 0) {  // moving on from a sought entry
      if (i + 1 < reference.size()) {
        ASSERT_TRUE(index.Next());
        ASSERT_EQ(index.Recno(), reference[i + 1].recno);
        ASSERT_TRUE(index.Prev());
        ASSERT_EQ(index.Recno(), e.recno);
      } else {
        ASSERT_FALSE(index.Next());
        // The two ends differ: Next past the last entry leaves the cursor invalid, while Prev at
        // the first entry, checked below, leaves it there.
        ASSERT_FALSE(index.Valid());
      }
    }
  }
  // Before the first entry, Prev stays on it.
  if (!reference.empty()) {
    ASSERT_TRUE(index.First());
    ASSERT_FALSE(index.Prev());
    ASSERT_TRUE(index.Valid());
    ASSERT_EQ(index.Recno(), reference.front().recno);
  }
  ASSERT_TRUE(index.Close());
  // The file itself, read without the module.
  NtxFileView file = ParseNtx(ReadFile(path));
  int height = 0;
  std::vector<NtxEntryView> walked = WalkNtx(file, &height, min_items);
  ASSERT_EQ(walked.size(), reference.size());
  for (size_t i = 0; i < walked.size(); ++i) {
    ASSERT_EQ(walked[i].key, reference[i].key) << i;
    ASSERT_EQ(walked[i].recno, reference[i].recno) << i;
  }
  // Passing 0 skips this check, for trees whose height depends on how they grew.
  if (levels > 0) {
    EXPECT_EQ(height, levels);
  }
}

// The counts lie around the capacity limits: 72 and 73 at a full leaf, 5400 above the 5328 keys of
// two levels, 2700 above 2600. The ranges for width 4 stay within -999 to 9999, because a wider
// value would be cut to the extreme key. Long keys leave only a few items per page and so make
// tall trees from few entries.
const TreeCase kTreeCases[] = {
    {"one key", 4, 1, 1990, 2000, 1},
    {"a full leaf", 4, 72, -20, 20, 1},
    {"one more than a leaf", 4, 73, -20, 20, 2},
    {"a few thousand", 4, 3000, -999, 9999, 2},
    {"three levels of years", 4, 5400, 1900, 2030, 3},
    {"three levels of negated counts", 10, 2700, -60, 0, 3},
    {"eight items per page", 100, 3000, -500, 500, 0},
    {"two items per page", 200, 600, -30, 30, 0},
};

TEST(NtxReference, BuiltIndexWalksAndSeeksLikeAMultimap) {
  for (const TreeCase& c : kTreeCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::vector<int64_t> values = RandomValues(c, 7);
    std::multimap<std::string, uint32_t> order;
    for (size_t i = 0; i < values.size(); ++i) {
      // Records are inserted in ascending order, which fixes the order of equal keys in the
      // reference.
      order.emplace(WideKey(values[i], c.key_size), static_cast<uint32_t>(i + 1));
    }
    std::vector<Entry> reference;
    for (const auto& [key, recno] : order) reference.push_back({key, recno});
    auto index = Build("t.ntx", "k", c.key_size, reference);
    ASSERT_TRUE(index);
    // A tree built in one go must have its pages half full, a stricter demand than on one grown by
    // insertions.
    ExpectMatchesReference(*index, reference, "t.ntx", c.levels,
                           static_cast<size_t>(NtxItemsPerPage(c.key_size) / 2));
  }
}

TEST(NtxReference, GrownIndexWalksAndSeeksLikeAMultimap) {
  for (const TreeCase& c : kTreeCases) {
    for (int start : {0, 5}) {  // from an empty index, and from a small one
      SCOPED_TRACE(std::string(c.name) + (start ? ", from five keys" : ", from empty"));
      ScratchDir dir;
      std::vector<int64_t> values = RandomValues(c, 11);
      // The case with a single key has too few values to start from five.
      if (static_cast<int>(values.size()) < start) continue;
      std::multimap<std::string, uint32_t> order;
      for (int i = 0; i < start; ++i) {
        order.emplace(WideKey(values[static_cast<size_t>(i)], c.key_size),
                      static_cast<uint32_t>(i + 1));
      }
      // The first start values go in through Build and the remaining ones through Insert, so
      // insertion is also tested on pages the builder made.
      std::vector<Entry> initial;
      for (const auto& [key, recno] : order) initial.push_back({key, recno});
      auto index = Build("t.ntx", "k", c.key_size, initial);
      ASSERT_TRUE(index);
      for (size_t i = static_cast<size_t>(start); i < values.size(); ++i) {
        const std::string key = WideKey(values[i], c.key_size);
        const uint32_t recno = static_cast<uint32_t>(i + 1);
        ASSERT_TRUE(index->Insert(key, recno)) << i;
        order.emplace(key, recno);  // after equal keys, as the index does
      }
      std::vector<Entry> reference;
      for (const auto& [key, recno] : order) reference.push_back({key, recno});
      // Height is not checked here, since page splits and sharing depend on the order of the
      // insertions.
      ExpectMatchesReference(*index, reference, "t.ntx", 0);
    }
  }
}

// Far more pages than the cache holds, changed in random places.
TEST(NtxReference, GrowsBeyondThePageCache) {
  ScratchDir dir;
  // A key of 100 bytes allows 8 items per page, so 8000 entries need at least 1000 pages; with the
  // header the file must exceed 1000 KiB, as checked at the end.
  auto index = Build("big.ntx", "k", 100, {});
  ASSERT_TRUE(index);
  std::mt19937 random(3);
  std::uniform_int_distribution<int64_t> value(0, 100000);
  std::multimap<std::string, uint32_t> order;
  for (uint32_t r = 1; r <= 8000; ++r) {
    const std::string key = WideKey(value(random), 100);
    ASSERT_TRUE(index->Insert(key, r));
    order.emplace(key, r);
  }
  std::vector<Entry> reference;
  for (const auto& [key, recno] : order) reference.push_back({key, recno});
  ExpectMatchesReference(*index, reference, "big.ntx", 0);
  EXPECT_GT(ReadFile("big.ntx").size(), 1024u * 1000);
}

// Equal keys entered out of record order are still found one by one, in a
// built index and in one grown by insertions.
TEST(NtxReference, SeeksEqualKeysInAnyRecordOrder) {
  std::vector<Entry> reference;  // three keys, each with records 400 .. 1 downwards
  for (int k = 0; k < 3; ++k) {
    // The unsigned counter stops at 0 and does not wrap. Each key gets about 133 records, more
    // than the 72 of a leaf, so a run of equal keys spans several pages. With falling record
    // numbers Seek cannot assume that equal keys are ordered by record.
    for (uint32_t r = 400; r >= 1; --r) {
      if (static_cast<int>(r % 3) == k) reference.push_back({EncodeNumericKey(k, 4, 0), r});
    }
  }
  {
    SCOPED_TRACE("built");
    ScratchDir dir;
    auto index = Build("d.ntx", "k", 4, reference);
    ASSERT_TRUE(index);
    ExpectMatchesReference(*index, reference, "d.ntx", 2);
  }
  {
    SCOPED_TRACE("grown");
    ScratchDir dir;
    auto index = Build("d.ntx", "k", 4, {});
    ASSERT_TRUE(index);
    // A new entry goes after its equals, so inserting from 400 down to 1 gives the same falling
    // order as the reference.
    for (uint32_t r = 400; r >= 1; --r) {
      ASSERT_TRUE(index->Insert(EncodeNumericKey(static_cast<int>(r % 3), 4, 0), r));
      ASSERT_EQ(index->Recno(), r);
    }
    ExpectMatchesReference(*index, reference, "d.ntx", 2);
  }
}

TEST(NtxIndexCursor, SeekOfAnAbsentEntryFails) {
  ScratchDir dir;
  auto index = Build("s.ntx", "rpy", 4, SortedEntries({1998, 2001, 1998}, 4));
  ASSERT_TRUE(index);
  // Seek needs key and record together: 1998 exists, but for records 1 and 3 only.
  EXPECT_FALSE(index->Seek("1998", 2));
  EXPECT_FALSE(index->Seek("1999", 1));
  EXPECT_TRUE(index->Seek("1998", 3));
  EXPECT_TRUE(index->Next());
  EXPECT_EQ(index->Recno(), 2u);
  EXPECT_FALSE(index->Next());
  EXPECT_FALSE(index->Valid());
  // Past the end there is no current entry, and the record number reads as 0.
  EXPECT_EQ(index->Recno(), 0u);
  EXPECT_TRUE(index->Prev()) << "from past the end, Prev goes to the last entry";
  EXPECT_EQ(index->Recno(), 2u);
}

// ---------------------------------------------------------------------------
// An independent reader, Perl XBase, lists the files in order.

std::string IndexDump(const std::string& dir, const std::string& file) {
  // Only the listing: the reader warns on stderr about the 0 bytes it reads
  // as a key in the rightmost slot of inner pages, and skips that slot.
  testing::ProcessResult r = testing::Shell("index_dump --type=num " + file + " x", dir);
  // A failed run is reported here, but the output is still returned, so the caller's comparison
  // fails as well.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

// The tool is optional, so the tests that need it skip instead of failing where it is absent.
bool HaveIndexDump() { return testing::Shell("command -v index_dump", "/").exit_code == 0; }

std::string ExpectedDump(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) {
    // One line per entry, with the number decoded from the key, a blank and the record number, as
    // the external listing prints it.
    out += std::to_string(DecodeNumericKey(e.key).whole()) + " " + std::to_string(e.recno) + "\n";
  }
  return out;
}

TEST(NtxIndependentReader, ListsRpysAsKeyAndRecord) {
  if (!HaveIndexDump()) GTEST_SKIP() << "index_dump (Perl XBase) is not installed";
  ScratchDir dir;
  auto index = Build("rpys.ntx", "-rpys", 10, SortedEntries({-5, -3, -5, -1}, 10));
  ASSERT_TRUE(index);
  ASSERT_TRUE(index->Close());
  // The reader turns the mirrored bytes back into negative numbers, which confirms the key format
  // without using DecodeNumericKey.
  EXPECT_EQ(IndexDump(dir.path(), "rpys.ntx"), "-5 1\n-5 3\n-3 2\n-1 4\n");
}

TEST(NtxIndependentReader, ListsTreesOfSeveralLevels) {
  if (!HaveIndexDump()) GTEST_SKIP() << "index_dump (Perl XBase) is not installed";
  ScratchDir dir;
  {
    SCOPED_TRACE("built, negated counts, three levels");
    // Only count and range matter to RandomValues; the height is checked separately below.
    TreeCase c{"", 10, 2700, -60, 0, 3};
    std::vector<Entry> entries = SortedEntries(RandomValues(c, 5), 10);
    auto index = Build("built.ntx", "-rpys", 10, entries);
    ASSERT_TRUE(index);
    ASSERT_TRUE(index->Close());
    int height = 0;
    WalkNtx(ParseNtx(ReadFile("built.ntx")), &height);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(IndexDump(dir.path(), "built.ntx"), ExpectedDump(entries));
  }
  {
    SCOPED_TRACE("grown, years, three levels");
    // 9000 keys are more than the 5328 that two levels can hold, so the grown tree must reach a
    // third.
    TreeCase c{"", 4, 9000, 1800, 2030, 0};
    std::vector<int64_t> values = RandomValues(c, 6);
    auto index = Build("grown.ntx", "rpy", 4, {});
    ASSERT_TRUE(index);
    for (size_t i = 0; i < values.size(); ++i) {
      ASSERT_TRUE(index->Insert(EncodeNumericKey(values[i], 4, 0), static_cast<uint32_t>(i + 1)));
    }
    ASSERT_TRUE(index->Close());
    int height = 0;
    WalkNtx(ParseNtx(ReadFile("grown.ntx")), &height);
    EXPECT_EQ(height, 3);
    // The rows went in by ascending record number, each after its equals, so sorting the values
    // gives the same order as growing the tree.
    EXPECT_EQ(IndexDump(dir.path(), "grown.ntx"), ExpectedDump(SortedEntries(values, 4)));
  }
}

// ---------------------------------------------------------------------------
// Failures: reported as false with errno, never as success.

TEST(NtxFailures, StartFailsWhenTheFileCannotBeCreated) {
  ScratchDir dir;
  NtxIndex::Builder builder;
  // Cleared first, so that the code checked below must come from Start.
  errno = 0;
  EXPECT_FALSE(builder.Start(dir.File("missing/rpy.ntx"), "rpy", 4, 0));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(builder.Start(dir.File("rpy.ntx"), "rpy", 0, 0));
  EXPECT_EQ(errno, EINVAL);
  // With no successful Start there is nothing to finish, and the result is null.
  EXPECT_EQ(builder.Finish(), nullptr);
}

TEST(NtxFailures, StartFailsWhileAnotherProgramHoldsTheFile) {
  ScratchDir dir;
  testing::WriteFile("rpy.ntx", "held");
  int fd = open("rpy.ntx", O_RDWR);
  ASSERT_GE(fd, 0);
  // The lock belongs to this separate open of the file, so it conflicts with the builder's own
  // even within one process and can play the other program.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  NtxIndex::Builder builder;
  EXPECT_FALSE(builder.Start("rpy.ntx", "rpy", 4, 0));
  EXPECT_EQ(errno, EWOULDBLOCK);
  // Start must have the lock before it empties the file; the other way round, this content would
  // be lost.
  EXPECT_EQ(ReadFile("rpy.ntx"), "held") << "the other program's file is left alone";
  close(fd);
  // Closing the only descriptor releases the lock, and the same builder can start again after its
  // failure.
  EXPECT_TRUE(builder.Start("rpy.ntx", "rpy", 4, 0));
}

TEST(NtxFailures, FinishReportsAWriteError) {
  ScratchDir dir;
  NtxIndex::Builder builder;
  ASSERT_TRUE(builder.Start("big.ntx", "rpy", 4, 0));
  std::unique_ptr<NtxIndex> index;
  {
    // The limit holds for this block only. 100000 entries at 72 per leaf need well over 1000
    // pages, far beyond 64 KiB.
    FileSizeLimit limit(64 * 1024);
    for (uint32_t r = 1; r <= 100000; ++r) builder.Add(EncodeNumericKey(1998, 4, 0), r);
    // Reset after the Adds, so Finish itself has to set the error code, even if a write already
    // failed earlier.
    errno = 0;
    index = builder.Finish();
    EXPECT_EQ(errno, EFBIG);
  }
  EXPECT_EQ(index, nullptr);
}

TEST(NtxFailures, CloseReportsAWriteError) {
  ScratchDir dir;
  auto index = Build("grow.ntx", "rpy", 4, SortedEntries({1998}, 4));
  ASSERT_TRUE(index);
  bool inserted = true;
  {
    // 2048 bytes are the header and one page, just what Build wrote, so the first page added goes
    // over the limit.
    FileSizeLimit limit(2048);
    for (uint32_t r = 2; r <= 5000 && inserted; ++r) {
      // The loop stops at the first failed Insert. Whether or not one fails before pages reach the
      // file, Close has to report the error.
      inserted = index->Insert(EncodeNumericKey(1998, 4, 0), r);
    }
    errno = 0;
    EXPECT_FALSE(index->Close());
    EXPECT_EQ(errno, EFBIG);
  }
  // The failed Close has still closed the index: repeating it succeeds, while First and Insert now
  // refuse to work.
  EXPECT_TRUE(index->Close()) << "a second Close does nothing";
  EXPECT_FALSE(index->First());
  EXPECT_FALSE(index->Insert("1998", 1));
}

}  // namespace
}  // namespace refyears
