// An NTX index file: one ascending order over the rows of one table, with
// numeric keys of a fixed width, duplicates kept (equal keys in the order they
// were entered). Page 0 is the header; every other 1024-byte page is a B-tree
// page. Pages are named by their byte offset in the file.
//
// Header page (offset 0):
//   OFFSET SIZE DESCRIPTION
//        0    2 signature 0x0006
//        2    2 version counter: 1 at creation, +1 each time an insertion adds a page
//        4    4 offset of the root page
//        8    4 first free page: always 0
//       12    2 item size = key size + 8
//       14    2 key size k
//       16    2 key decimals
//       18    2 maximum items per page m
//       20    2 half page = m / 2
//       22  256 key expression, 0-padded
//      278    1 unique flag (0)      280  1 descending flag (0)
//      282  256 condition (empty)    538 12 tag name (empty)    rest 0
//
// Tree page:
//        0    2 n, the number of items
//        2  2(m+1) the offset within the page of each of the m + 1 item slots
//   2+2(m+1) (m+1)(k+8) the item slots: child page (u32), record number (u32), key bytes
// Item n's slot holds only the rightmost child (record number 0).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/number.h"

namespace refyears {

// The key bytes of a numeric value: the numeric text of width k with d
// decimals, leading blanks as '0', and for a negative value the '-' as '0' and
// every digit c mapped to 0x2C - (c - '0'), so that unsigned byte order is
// numeric order. -0 is encoded as 0. A value too wide for k gets the extreme
// key of its sign ("9999", or the key of "-999"), so that it keeps its place
// in the order.
//   EncodeNumericKey(1998, 5, 0) == "01998"
//   EncodeNumericKey(-12, 10, 0) == ",,,,,,,,+*"
std::string EncodeNumericKey(Number value, int key_size, int decimals);
// The value of a key: whole without a '.', fractional with one.
Number DecodeNumericKey(std::string_view key);

// Maximum items per page for key size k: floor(1022 / (k + 10)) - 1, made even when odd and > 2.
int NtxItemsPerPage(int key_size);

class NtxIndex {
 public:
  // Builds a new index file from entries given in ascending key order (equal
  // keys in record order) with Add(), completed by Finish(). Pages are written
  // as they fill, so the entries are never all held in memory.
  class Builder {
   public:
    Builder();
    // Creates or empties the file, holding it with exclusive locks. Returns
    // false (errno set) when the file cannot be created, when another program
    // holds it (EWOULDBLOCK; the file is then left as it is), or when the key
    // size leaves fewer than 2 items per page (EINVAL).
    bool Start(const std::string& path, const std::string& expression, int key_size, int decimals);
    // The key is cut or 0-padded to the key size. A write error is kept and
    // reported by Finish.
    void Add(std::string_view key, uint32_t recno);
    // Writes the last pages and the header, rebalancing the right edge, and
    // returns the index open for moves and insertions (nullptr on a write error,
    // errno set).
    std::unique_ptr<NtxIndex> Finish();
    ~Builder();

   private:
    struct State;
    std::unique_ptr<State> state_;
  };

  ~NtxIndex();
  // Writes back changed pages and the header; further calls do nothing.
  // Returns false (errno set) on a write error.
  bool Close();

  int key_size() const;
  const std::string& path() const;

  // The cursor: the entry it stands on, or none (past either end).
  bool First();  // false when the index is empty
  bool Last();
  bool Next();  // false (and no entry) past the last
  bool Prev();  // false (and stays on the first) before the first;
                // from no entry, to the last
  // To that very entry. False when absent; the cursor then stands on the
  // first entry after its place (or on none).
  bool Seek(std::string_view key, uint32_t recno);
  bool Valid() const;
  uint32_t Recno() const;
  std::string Key() const;

  // Enters a new entry after all entries with an equal key, as the DBFNTX
  // driver does (sharing with a neighbour page, or splitting); the cursor then
  // stands on it. Returns false (errno set) on an I/O error: a page that
  // cannot be read (the entry is not entered), or a changed page that cannot
  // be written back to make room in memory (the entry is entered, and the page
  // is kept to be written again later, at the latest by Close).
  //
  // At most a few hundred pages are held in memory, whatever the index size.
  bool Insert(std::string_view key, uint32_t recno);

 private:
  NtxIndex();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace refyears
