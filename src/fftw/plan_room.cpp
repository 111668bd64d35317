#include "fftw/plan_room.h"

#include "util/memory_limit.h"

namespace ondo {
namespace {

// The largest prime factor FFTW transforms with its straight codelets
// (larger ones go through Rader's or Bluestein's algorithm, which buffer).
constexpr int kSmallPrime = 64;
// Plans below this size are not probed: their allocations are as small as
// the library's own bookkeeping.
constexpr std::size_t kProbedBytes = std::size_t{1} << 20;

int largest_prime_factor(int n) noexcept {
  int largest = 1;
  for (int p = 2; static_cast<long long>(p) * p <= n; ++p)
    while (n % p == 0) {
      largest = p;
      n /= p;
    }
  return n > 1 ? n : largest;
}

}  // namespace

std::size_t plan_bytes(int slow, int fast) noexcept {
  const bool smooth = largest_prime_factor(slow) <= kSmallPrime &&
                      largest_prime_factor(fast) <= kSmallPrime;
  const std::size_t values = static_cast<std::size_t>(slow) *
                             static_cast<std::size_t>(fast);
  return values * sizeof(double) * (smooth ? 2 : 8);
}

bool room_for_plan(int slow, int fast) noexcept {
  const std::size_t bytes = plan_bytes(slow, fast);
  return bytes < kProbedBytes || can_allocate(bytes);
}

}  // namespace ondo
