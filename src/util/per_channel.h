// One value per channel of a set, released with it.  A few channels are
// held inline, so that a set of one channel (every single-signal
// decomposition) costs no heap call; more take one table from the C heap,
// whose refusal is reported rather than thrown.
#ifndef ONDO_UTIL_PER_CHANNEL_H
#define ONDO_UTIL_PER_CHANNEL_H

#include <cstdlib>
#include <memory>
#include <new>

namespace ondo {

template <class T>
class PerChannel {
 public:
  PerChannel() noexcept = default;
  ~PerChannel() { clear(); }
  PerChannel(const PerChannel &) = delete;
  PerChannel &operator=(const PerChannel &) = delete;

  // `count` value-initialised values in place of the present ones; false
  // (and none held) when the table cannot be allocated.
  bool reset(int count) noexcept {
    clear();
    T *values = count <= kInline
                    ? reinterpret_cast<T *>(inline_)
                    : static_cast<T *>(std::calloc(static_cast<std::size_t>(count), sizeof(T)));
    if (!values) return false;
    std::uninitialized_value_construct_n(values, count);
    values_ = std::launder(values);
    count_ = count;
    return true;
  }

  int count() const noexcept { return count_; }
  T &operator[](int c) noexcept { return values_[c]; }
  const T &operator[](int c) const noexcept { return values_[c]; }
  const T *data() const noexcept { return values_; }

 private:
  static constexpr int kInline = 4;

  void clear() noexcept {
    if (!values_) return;
    std::destroy_n(values_, count_);
    if (values_ != reinterpret_cast<T *>(inline_)) std::free(values_);
    values_ = nullptr;
    count_ = 0;
  }

  alignas(T) unsigned char inline_[kInline * sizeof(T)];
  T *values_ = nullptr;
  int count_ = 0;
};

}  // namespace ondo

#endif
