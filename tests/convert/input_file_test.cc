// The read-once input: the head is the start of what is read, a pipe gives
// every byte, and gzip data (of any name) is read decompressed, damaged or
// cut-off data being an error and never a shorter input.
#include "convert/input_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "convert/convert_run.h"

namespace refyears::convert {
namespace {

using refyears::testing::Gzip;
using refyears::testing::ScratchDir;
using refyears::testing::WriteFile;

// Text that does not repeat, larger than the head.
std::string Text(size_t size) {
  std::string text;
  for (unsigned i = 0; text.size() < size; ++i) text += "line " + std::to_string(i * 7919) + "\n";
  text.resize(size);
  return text;
}

// Everything Read() gives, in blocks of `block` bytes.
std::string ReadAll(InputFile& file, size_t block = 100000) {
  std::string all, part(block, '\0');
  while (size_t got = file.Read(part.data(), part.size())) all.append(part, 0, got);
  return all;
}

TEST(InputFile, TheHeadIsTheStartOfWhatIsRead) {
  const std::string big = Text(300000), small = Text(500);
  struct {
    const char* name;
    std::string bytes;     // as stored
    std::string expected;  // as read
    bool compressed;
  } cases[] = {
      {"plain, larger than the head", big, big, false},
      {"plain, smaller than the head", small, small, false},
      {"empty", "", "", false},
      {"gzip", Gzip(big), big, true},
      {"gzip of one byte", Gzip("x"), "x", true},
      {"two gzip members joined", Gzip(big) + Gzip(small), big + small, true},
      {"gzip padded with zeros", Gzip(small) + std::string(700, '\0'), small, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir.File("export.csv"), c.bytes);  // the name says nothing of gzip
    InputFile file(dir.File("export.csv"));
    EXPECT_EQ(file.compressed(), c.compressed);
    EXPECT_EQ(file.head(), c.expected.substr(0, InputFile::kHeadSize));
    EXPECT_EQ(ReadAll(file, 4096), c.expected);
    EXPECT_EQ(file.Read(nullptr, 0), 0u);
  }
}

// A pipe gives its bytes once: what the head took is not lost.
TEST(InputFile, APipeIsReadWhole) {
  const std::string big = Text(1 << 20);
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "gzip" : "plain");
    std::string bytes = compressed ? Gzip(big) : big;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread writer([&] {
      // Small writes, so that the head takes several reads.
      for (size_t at = 0; at < bytes.size(); at += 1000) {
        size_t n = std::min<size_t>(1000, bytes.size() - at);
        ASSERT_EQ(write(ends[1], bytes.data() + at, n), static_cast<ssize_t>(n));
      }
      close(ends[1]);
    });
    {
      InputFile file("/dev/fd/" + std::to_string(ends[0]));
      EXPECT_EQ(file.head().size(), InputFile::kHeadSize);
      EXPECT_EQ(ReadAll(file), big);
    }
    writer.join();
    close(ends[0]);
  }
}

TEST(InputFile, DamagedCompressedDataIsAnError) {
  const std::string text = Text(200000);
  const std::string good = Gzip(text);
  std::string flipped = good;
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x55);
  struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"cut in the middle", good.substr(0, good.size() / 2), "the compressed data is cut off"},
      {"cut before the trailer", good.substr(0, good.size() - 4), "the compressed data is cut off"},
      {"a byte changed", flipped, "damaged compressed data"},
      {"text after the data", good + "more text", "bytes that are no gzip data follow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir.File("in.gz"), c.bytes);
    try {
      InputFile file(dir.File("in.gz"));
      ReadAll(file);
      ADD_FAILURE() << "no error";
    } catch (const ConvertError& error) {
      EXPECT_NE(std::string(error.what()).find(dir.File("in.gz") + ": " + c.message),
                std::string::npos)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace refyears::convert
