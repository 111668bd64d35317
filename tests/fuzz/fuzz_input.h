// Shared pieces of the fuzz targets: a reader that turns the fuzzer's bytes
// into counts and samples, and the checks every target uses.
#ifndef ONDO_FUZZ_INPUT_H
#define ONDO_FUZZ_INPUT_H

#include <sanitizer/allocator_interface.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fuzz {

// Reads the input front to back; past its end every read gives zeros, so
// every input decodes to something.
class ByteReader {
 public:
  ByteReader(const uint8_t *data, std::size_t size) : data_(data), size_(size) {}

  std::size_t remaining() const { return size_ - pos_; }

  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  uint16_t u16() {
    const uint16_t lo = byte();
    return static_cast<uint16_t>(lo | (byte() << 8));
  }

  // Any 64-bit pattern: NaNs, infinities and subnormals included.
  double raw_double() {
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= static_cast<uint64_t>(byte()) << (8 * k);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

  // One byte picks a value: mostly small integers (so that level runs,
  // zeros and sharp turns are common), else one of the awkward values.
  double coded_double() {
    const uint8_t b = byte();
    if (b < 200) return static_cast<double>(static_cast<int>(b) - 100);
    switch (b) {
      case 200: return std::numeric_limits<double>::quiet_NaN();
      case 201: return std::numeric_limits<double>::infinity();
      case 202: return -std::numeric_limits<double>::infinity();
      case 203: return std::numeric_limits<double>::denorm_min();
      case 204: return -std::numeric_limits<double>::denorm_min();
      case 205: return DBL_MIN;
      case 206: return DBL_MAX;
      case 207: return -DBL_MAX;
      case 208: return -0.0;
      case 209: return 1e-11;
      case 210: return -1e-11;
      case 211: return 1e-12;
      default:  // a level step within a relative tolerance of 1e-11
        return 2.0 + (b - 212) * 2e-13;
    }
  }

  // Fine-grained finite values of both signs.
  double fixed_point_double() {
    return static_cast<double>(static_cast<int16_t>(u16())) / 256.0;
  }

  // A sample in the encoding chosen by `mode` (taken modulo 3).
  double sample(uint8_t mode) {
    switch (mode % 3) {
      case 0: return raw_double();
      case 1: return coded_double();
      default: return fixed_point_double();
    }
  }

 private:
  const uint8_t *data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Stops the run with a message; libFuzzer saves the input that did it.
[[noreturn]] inline void fail(const char *what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

inline void check(bool ok, const char *what) {
  if (!ok) fail(what);
}

// Equal bit for bit, or both NaN (NaN payloads are not promised).
inline bool same_double(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the heap block at p holds exactly `count` elements of T.
template <class T>
inline bool holds_exactly(const T *p, std::size_t count) {
  return __sanitizer_get_ownership(p) &&
         __sanitizer_get_allocated_size(p) == count * sizeof(T);
}

}  // namespace fuzz

#endif
