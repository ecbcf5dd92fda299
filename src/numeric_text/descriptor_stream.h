// A stream that reads from a file descriptor the caller opened: a file is
// opened once, judged on that descriptor (fstat) and read through it, so
// that no other file can take its name between the judgement and the read.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <istream>
#include <streambuf>
#include <vector>

namespace tervalix {

// The buffer of a descriptor it owns: closed when the buffer is destroyed.
class descriptor_buffer : public std::streambuf {
 public:
  explicit descriptor_buffer(int descriptor = -1) { adopt(descriptor); }
  descriptor_buffer(const descriptor_buffer&) = delete;
  descriptor_buffer& operator=(const descriptor_buffer&) = delete;
  ~descriptor_buffer() override { close(); }

  int descriptor() const { return descriptor_; }
  bool is_open() const { return descriptor_ >= 0; }

  // Takes the descriptor (closing the one held before) and starts reading
  // from its current offset.
  void adopt(int descriptor) {
    close();
    descriptor_ = descriptor;
    // The buffer is made for the first file read: an unused level of the
    // include stack holds none.
    if (descriptor_ >= 0 && piece_.empty()) piece_.resize(kPiece);
    setg(piece_.data(), piece_.data(), piece_.data());
  }

  void close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    setg(piece_.data(), piece_.data(), piece_.data());
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (descriptor_ < 0) return traits_type::eof();
    ssize_t got = 0;
    do got = ::read(descriptor_, piece_.data(), piece_.size());
    while (got < 0 && errno == EINTR);
    if (got <= 0) return traits_type::eof();
    setg(piece_.data(), piece_.data(), piece_.data() + got);
    return traits_type::to_int_type(*gptr());
  }

 private:
  static constexpr std::size_t kPiece = 65536;
  int descriptor_ = -1;
  std::vector<char> piece_;
};

// An input stream over a descriptor_buffer.
class descriptor_stream : public std::istream {
 public:
  descriptor_stream() : std::istream(nullptr) { rdbuf(&buffer_); }
  explicit descriptor_stream(int descriptor) : descriptor_stream() { adopt(descriptor); }

  void adopt(int descriptor) {
    buffer_.adopt(descriptor);
    clear();
  }
  void close() { buffer_.close(); }
  bool is_open() const { return buffer_.is_open(); }
  int descriptor() const { return buffer_.descriptor(); }

 private:
  descriptor_buffer buffer_;
};

}  // namespace tervalix
