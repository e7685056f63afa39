// The bytes of a dBASE III table file (.dbf).
//
//   header          32 bytes
//   field list      32 bytes per field
//   terminator       2 bytes: 0x0D 0x00
//   records         record length each, in record-number order
//   end mark         1 byte: 0x1A
//
// Header:
//   OFFSET SIZE DESCRIPTION
//        0    1 version: 0x03, or 0x83 when the table has a memo field
//        1    3 date of the last header write: year - 1900, month, day
//        4    4 number of records, marked ones included
//        8    2 header length = 32 * (fields + 1) + 2
//       10    2 record length = 1 + the sum of the field widths
//       12   20 zero
//
// Field descriptor:
//        0   11 name in upper case, 0x00-padded (byte 10 always 0x00)
//       11    1 type letter 'C', 'N' or 'M'
//       12    4 zero
//       16    1 width; for a character field its low byte
//       17    1 decimals; for a character field the width's high byte
//       18   14 zero
//
// Record: a mark byte (' ' live, '*' marked for deletion), then the fields
// side by side without separators.
#pragma once

namespace refyears::dbf {

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr int kTerminatorSize = 2;
constexpr int kNameSize = 11;
constexpr char kVersion = 0x03;
constexpr char kVersionWithMemo = static_cast<char>(0x83);
constexpr char kTerminator = 0x0D;
constexpr char kEndMark = 0x1A;
constexpr char kLive = ' ';
constexpr char kMarked = '*';
constexpr int kMemoWidth = 10;

constexpr int HeaderLength(int fields) {
  return kHeaderSize + kDescriptorSize * fields + kTerminatorSize;
}

// Header offsets.
constexpr int kVersionAt = 0;
constexpr int kDateAt = 1;
constexpr int kCountAt = 4;
constexpr int kHeaderLengthAt = 8;
constexpr int kRecordLengthAt = 10;
// Descriptor offsets.
constexpr int kTypeAt = 11;
constexpr int kWidthAt = 16;
constexpr int kDecimalsAt = 17;

}  // namespace refyears::dbf
