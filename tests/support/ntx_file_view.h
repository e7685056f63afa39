// A reader of NTX files for the tests, written apart from the index module:
// it decodes the header and every page through its offsets array, and walks
// the tree in order while checking its shape.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/support.h"

namespace refyears {

// One decoded page. keys and recnos run in parallel, and children[i] leads to the entries that
// come before keys[i].
struct NtxPageView {
  std::vector<std::string> keys;
  std::vector<uint32_t> recnos;
  std::vector<uint32_t> children;  // n + 1: the child of each item, then the rightmost
  uint32_t rightmost_recno = 0;    // the record number in the rightmost slot
  bool operator==(const NtxPageView& o) const {
    return keys == o.keys && recnos == o.recnos && children == o.children &&
           rightmost_recno == o.rightmost_recno;
  }
};

inline std::ostream& operator<<(std::ostream& out, const NtxPageView& page) {
  out << page.keys.size() << " items:";
  for (size_t i = 0; i < page.keys.size(); ++i) {
    out << " [" << page.children[i] << " " << page.recnos[i] << " '"
        << testing::Printable(page.keys[i]) << "']";
  }
  if (!page.children.empty()) out << " rightmost " << page.children.back();
  return out << " (rightmost record " << page.rightmost_recno << ")";
}

struct NtxFileView {
  int signature = 0, version = 0;
  uint32_t root = 0, free_page = 0;
  int item_size = 0, key_size = 0, decimals = 0, max_items = 0, half = 0;
  std::string expression;
  std::map<uint32_t, NtxPageView> pages;
};

namespace ntx_view_detail {
// Little-endian. Without the cast to uint8_t, a byte from 0x80 up could sign-extend and spoil the
// upper bits. Bytes 0x34 0x12 give 0x1234.
inline uint32_t U16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}
inline uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }
}  // namespace ntx_view_detail

// Decodes the whole file image: 1024 bytes of header, then pages of 1024 bytes, each stored under
// its file offset, which is also the number that child pointers use. Faults become gtest failures
// rather than exceptions, and a bad length returns a view without pages.
inline NtxFileView ParseNtx(const std::string& bytes) {
  using ntx_view_detail::U16;
  using ntx_view_detail::U32;
  NtxFileView file;
  // The header and at least one page make 2048 bytes.
  if (bytes.size() < 2048 || bytes.size() % 1024 != 0) {
    ADD_FAILURE() << "file length " << bytes.size();
    return file;
  }
  file.signature = static_cast<int>(U16(bytes, 0));
  file.version = static_cast<int>(U16(bytes, 2));
  file.root = U32(bytes, 4);
  file.free_page = U32(bytes, 8);
  file.item_size = static_cast<int>(U16(bytes, 12));
  file.key_size = static_cast<int>(U16(bytes, 14));
  file.decimals = static_cast<int>(U16(bytes, 16));
  file.max_items = static_cast<int>(U16(bytes, 18));
  file.half = static_cast<int>(U16(bytes, 20));
  file.expression = bytes.substr(22, bytes.find('\0', 22) - 22);
  EXPECT_EQ(file.signature, 6);
  EXPECT_EQ(file.free_page, 0u);
  EXPECT_EQ(file.item_size, file.key_size + 8);
  EXPECT_EQ(file.half, file.max_items / 2);
  const size_t k = static_cast<size_t>(file.key_size);
  for (size_t at = 1024; at < bytes.size(); at += 1024) {
    NtxPageView page;
    const uint32_t n = U16(bytes, at);
    // A page skipped here stays out of the map, so a parent pointing to it fails again in WalkNtx.
    if (n > static_cast<uint32_t>(file.max_items)) {
      ADD_FAILURE() << "page " << at << " holds " << n << " items";
      continue;
    }
    // Runs to n inclusive: the extra slot carries the rightmost child and a record number, but its
    // key is not read.
    for (uint32_t i = 0; i <= n; ++i) {
      // The offsets array follows the two-byte count and counts from the page start. The offset of
      // item 3 lies at byte 8 of the page.
      const size_t item = at + U16(bytes, at + 2 + 2 * i);
      // An item is a 4-byte child, a 4-byte record number and the key, hence k + 8. With a 4-byte
      // key it takes 12 bytes.
      if (item + k + 8 > at + 1024) {
        ADD_FAILURE() << "page " << at << ": item " << i << " outside the page";
        break;
      }
      page.children.push_back(U32(bytes, item));
      if (i < n) {
        page.recnos.push_back(U32(bytes, item + 4));
        page.keys.push_back(bytes.substr(item + 8, k));
      } else {
        page.rightmost_recno = U32(bytes, item + 4);
      }
    }
    file.pages[static_cast<uint32_t>(at)] = page;
  }
  return file;
}

struct NtxEntryView {
  std::string key;
  uint32_t recno;
};

// The entries in order. Checks that every page is reached exactly once,
// that all leaves lie at one depth (*height levels), that every page but the
// root holds at least min_items items, and that the rightmost slot holds
// record number 0.
inline std::vector<NtxEntryView> WalkNtx(const NtxFileView& file, int* height,
                                         size_t min_items = 1) {
  std::vector<NtxEntryView> out;
  std::set<uint32_t> seen;
  int leaf_depth = -1;
  // The references let every level of the recursion share one output list, one set of visited
  // pages and one leaf depth.
  struct Walker {
    const NtxFileView& file;
    std::vector<NtxEntryView>& out;
    std::set<uint32_t>& seen;
    int& leaf_depth;
    size_t min_items;
    void Walk(uint32_t offset, int depth) {
      auto found = file.pages.find(offset);
      // The insert both marks the page and detects a second visit. Returning here keeps a cycle of
      // child pointers from recursing without end.
      if (found == file.pages.end() || !seen.insert(offset).second) {
        ADD_FAILURE() << "child " << offset << " is no page, or is reached twice";
        return;
      }
      const NtxPageView& page = found->second;
      EXPECT_EQ(page.rightmost_recno, 0u) << "page " << offset;
      // The root is at depth 1 and may hold fewer items than min_items.
      if (depth > 1) {
        EXPECT_GE(page.keys.size(), min_items) << "page " << offset;
      }
      // Offset 0 is the header, so it can stand for "no child". The first slot decides what the
      // page is, and the others must agree.
      const bool leaf = page.children.front() == 0;
      for (uint32_t child : page.children) {
        EXPECT_EQ(child == 0, leaf) << "page " << offset << " mixes leaf and inner slots";
      }
      if (leaf) {
        // The first leaf reached sets the depth that all later leaves are held to.
        if (leaf_depth < 0) leaf_depth = depth;
        EXPECT_EQ(depth, leaf_depth) << "leaf " << offset;
      }
      // In-order walk: with two keys the order is child 0, key 0, child 1, key 1, then the
      // rightmost child after the loop.
      for (size_t i = 0; i < page.keys.size(); ++i) {
        if (!leaf) Walk(page.children[i], depth + 1);
        out.push_back({page.keys[i], page.recnos[i]});
      }
      if (!leaf) Walk(page.children.back(), depth + 1);
    }
  } walker{file, out, seen, leaf_depth, min_items};
  walker.Walk(file.root, 1);
  EXPECT_EQ(seen.size(), file.pages.size()) << "pages that no walk reaches";
  // height may be null when the caller does not want the number of levels.
  if (height) *height = leaf_depth;
  return out;
}

}  // namespace refyears
