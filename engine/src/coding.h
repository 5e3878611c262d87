// Little-endian decoding and encoding of component-file numbers, with bounds.
// Every read of file data goes through a ByteReader (or the checked helpers),
// so that nothing is read past what was actually read from disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace velt {

inline std::uint16_t decode_u16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t decode_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t decode_i32(const unsigned char* p) {
  return static_cast<std::int32_t>(decode_u32(p));
}
inline std::uint32_t decode_u24(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16);
}

inline void encode_u16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void encode_u32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void encode_u24(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 3; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Appending encoders for writers (the indexer).
inline void put_u8(std::string& out, std::uint8_t v) { out.push_back(static_cast<char>(v)); }
inline void put_u16(std::string& out, std::uint16_t v) {
  unsigned char b[2];
  encode_u16(b, v);
  out.append(reinterpret_cast<const char*>(b), 2);
}
inline void put_u24(std::string& out, std::uint32_t v) {
  unsigned char b[3];
  encode_u24(b, v);
  out.append(reinterpret_cast<const char*>(b), 3);
}
inline void put_u32(std::string& out, std::uint32_t v) {
  unsigned char b[4];
  encode_u32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}

// A bounded view over bytes that were read; every get checks the bounds and
// a failed get leaves ok() false and yields 0, never bytes from outside.
class ByteReader {
 public:
  ByteReader(const void* data, std::size_t size)
      : p_(static_cast<const unsigned char*>(data)), size_(size) {}

  std::size_t size() const { return size_; }
  std::size_t pos() const { return pos_; }
  std::size_t remaining() const { return size_ - pos_; }
  bool ok() const { return ok_; }

  bool seek(std::size_t pos) {
    if (pos > size_) return fail();
    pos_ = pos;
    return true;
  }
  bool skip(std::size_t n) { return n <= remaining() ? (pos_ += n, true) : fail(); }

  std::uint8_t u8() { return have(1) ? p_[pos_++] : 0; }
  std::uint16_t u16() { return have(2) ? advance(2, decode_u16(p_ + pos_)) : 0; }
  std::uint32_t u24() { return have(3) ? advance(3, decode_u24(p_ + pos_)) : 0; }
  std::uint32_t u32() { return have(4) ? advance(4, decode_u32(p_ + pos_)) : 0; }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  bool bytes(void* out, std::size_t n) {
    if (!have(n)) return false;
    std::memcpy(out, p_ + pos_, n);
    pos_ += n;
    return true;
  }
  // Pointer to N bytes at the current position (advancing), or nullptr.
  const unsigned char* take(std::size_t n) {
    if (!have(n)) return nullptr;
    const unsigned char* r = p_ + pos_;
    pos_ += n;
    return r;
  }

 private:
  bool have(std::size_t n) { return (ok_ && n <= remaining()) ? true : fail(); }
  bool fail() {
    ok_ = false;
    return false;
  }
  template <typename T>
  T advance(std::size_t n, T v) {
    pos_ += n;
    return v;
  }

  const unsigned char* p_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace velt
