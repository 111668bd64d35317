// Small groups of doubles operated on lane by lane, each lane exactly as a
// lone double would be, so that a loop can take several independent sums
// or products at once without changing a bit of any of them.  A Pair is
// one SSE2 register.  A Quad is two Pairs rather than a 32-byte vector
// type: without AVX the compiler keeps such a vector on the stack, and
// every operation goes through memory.
#ifndef ONDO_UTIL_LANES_H
#define ONDO_UTIL_LANES_H

#include <cstddef>
#include <cstring>

namespace ondo {

typedef double Pair __attribute__((vector_size(2 * sizeof(double))));

struct Quad {
  Pair lo, hi;

  static Quad all(double v) noexcept { return {Pair{v, v}, Pair{v, v}}; }

  // Four lanes from p.  (Each Pair is copied on its own: a copy through the
  // whole object would keep it in memory.)
  static Quad load(const double *p) noexcept {
    Quad q;
    std::memcpy(&q.lo, p, sizeof q.lo);
    std::memcpy(&q.hi, p + 2, sizeof q.hi);
    return q;
  }

  // The first `count` (at most 4) lanes from p, the others `fill`.
  static Quad load(const double *p, std::size_t count, double fill) noexcept {
    double lanes[4] = {fill, fill, fill, fill};
    std::memcpy(lanes, p, count * sizeof(double));
    return load(lanes);
  }

  void store(double *p) const noexcept {
    std::memcpy(p, &lo, sizeof lo);
    std::memcpy(p + 2, &hi, sizeof hi);
  }

  // The first `count` lanes to p.
  void store(double *p, std::size_t count) const noexcept {
    double lanes[4];
    store(lanes);
    std::memcpy(p, lanes, count * sizeof(double));
  }

  double operator[](std::size_t j) const noexcept {
    return j < 2 ? lo[j] : hi[j - 2];
  }
};

static_assert(sizeof(Quad) == 4 * sizeof(double), "a Quad is four lanes");

inline Quad operator+(const Quad &a, const Quad &b) noexcept {
  return {a.lo + b.lo, a.hi + b.hi};
}
inline Quad operator-(const Quad &a, const Quad &b) noexcept {
  return {a.lo - b.lo, a.hi - b.hi};
}
inline Quad operator*(const Quad &a, const Quad &b) noexcept {
  return {a.lo * b.lo, a.hi * b.hi};
}
inline Quad operator-(const Quad &a, double b) noexcept {
  return a - Quad::all(b);
}
inline Quad operator/(const Quad &a, double b) noexcept {
  const Pair d = {b, b};
  return {a.lo / d, a.hi / d};
}
inline Quad &operator+=(Quad &a, const Quad &b) noexcept { return a = a + b; }

// The total of four interleaved partial sums (a Quad or four doubles),
// added pairwise: (l[0] + l[1]) + (l[2] + l[3]).
template <class FourLanes>
inline double pairwise_sum(const FourLanes &l) noexcept {
  return (l[0] + l[1]) + (l[2] + l[3]);
}

}  // namespace ondo

#endif
