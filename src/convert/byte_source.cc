/*
 * Gives the readers one stream of plain bytes, whether the input is compressed or not. The
 * constructor reads the first two bytes and, when they are the gzip signature, sets up a zlib
 * stream; those two bytes are kept and handed out again by ReadRaw, through which both paths take
 * their input. Read then goes straight to ReadRaw or through Inflate. ReadHead uses the same path
 * to give the start of a file in readable form.
 */
#include "convert/byte_source.h"

#include <zlib.h>

#include <cstring>

namespace refyears::convert {

namespace {

constexpr size_t kCompressedBlock = 256 * 1024;

}  // namespace

// The zeroed stream makes zlib use its own allocator, and lets the destructor call inflateEnd even
// when inflateInit2 failed.
struct ByteSource::Inflater {
  z_stream stream{};
  std::unique_ptr<unsigned char[]> input{new unsigned char[kCompressedBlock]};
  bool input_ended = false;
  bool member_ended = false;  // a gzip member ended; another may follow
  ~Inflater() { inflateEnd(&stream); }
};

ByteSource::ByteSource(InputFile& file) : file_(file) {
  char head[2];
  size_t got = 0;
  // A read may deliver a single byte, as from a pipe, so it is repeated until there are two or the
  // input ends. An input of fewer than two bytes is plain.
  while (got < 2) {
    size_t more = file_.Read(head + got, 2 - got);
    if (more == 0) break;
    got += more;
  }
  peeked_.assign(head, got);
  if (got == 2 && static_cast<unsigned char>(head[0]) == 0x1f &&
      static_cast<unsigned char>(head[1]) == 0x8b) {
    inflater_ = std::make_unique<Inflater>();
    // 16 + MAX_WBITS: a gzip wrapper around the deflate data.
    if (inflateInit2(&inflater_->stream, 16 + MAX_WBITS) != Z_OK) {
      throw ConvertError(path() + ": cannot start gzip decompression");
    }
  }
}

ByteSource::~ByteSource() = default;

size_t ByteSource::ReadRaw(char* data, size_t size) {
  size_t n = 0;
  if (peeked_at_ < peeked_.size()) {
    n = std::min(size, peeked_.size() - peeked_at_);
    std::memcpy(data, peeked_.data() + peeked_at_, n);
    peeked_at_ += n;
  }
  // May return fewer than size bytes, which callers have to expect.
  return n < size ? n + file_.Read(data + n, size - n) : n;
}

size_t ByteSource::Read(char* data, size_t size) {
  return inflater_ == nullptr ? ReadRaw(data, size) : Inflate(data, size);
}

size_t ByteSource::Inflate(char* data, size_t size) {
  Inflater& z = *inflater_;
  z.stream.next_out = reinterpret_cast<unsigned char*>(data);
  z.stream.avail_out = static_cast<unsigned>(size);
  // Goes on until at least one byte comes out. A gzip header can use up input without giving
  // output, and returning 0 then would look like the end.
  while (z.stream.avail_out == size) {
    // Refilled only when zlib has used up the block, since reading earlier would overwrite
    // compressed bytes still waiting in it.
    if (z.stream.avail_in == 0 && !z.input_ended) {
      size_t got = ReadRaw(reinterpret_cast<char*>(z.input.get()), kCompressedBlock);
      if (got == 0) z.input_ended = true;
      z.stream.next_in = z.input.get();
      z.stream.avail_in = static_cast<unsigned>(got);
    }
    if (z.member_ended) {
      // Concatenated gzip files decompress to their concatenation.
      if (z.stream.avail_in == 0 && z.input_ended) return 0;
      // Resets the decoder but keeps next_in and avail_in, so the next member continues in the
      // same block.
      inflateReset(&z.stream);
      z.member_ended = false;
    }
    // Input that ends between members has returned 0 above; here it ends inside one.
    if (z.stream.avail_in == 0 && z.input_ended) {
      throw ConvertError(path() + ": the gzip data ends early (the file is cut)");
    }
    int result = inflate(&z.stream, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      z.member_ended = true;
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      throw ConvertError(path() + ": the gzip data is damaged" +
                         (z.stream.msg != nullptr ? std::string(" (") + z.stream.msg + ")" : ""));
    }
  }
  return size - z.stream.avail_out;
}

std::string ReadHead(const std::string& path, size_t size) {
  InputFile file(path);
  ByteSource source(file);
  std::string head(size, '\0');
  size_t got = 0;
  try {
    while (got < size) {
      size_t more = source.Read(head.data() + got, size - got);
      if (more == 0) break;
      got += more;
    }
  } catch (const ConvertError&) {
    // A damaged stream is reported by the reader; its head may still tell the format.
    if (got == 0) throw;
  }
  head.resize(got);
  return head;
}

}  // namespace refyears::convert
