// One block of doubles per channel, each owned as a HeapArray and released
// with the set.  A few channels are held inline, so that a set of one
// channel (every single-signal decomposition) costs no heap call.
#ifndef ONDO_UTIL_CHANNEL_BLOCKS_H
#define ONDO_UTIL_CHANNEL_BLOCKS_H

#include <cstdlib>
#include <new>

#include "util/heap.h"

namespace ondo {

class ChannelBlocks {
 public:
  ChannelBlocks() noexcept = default;
  ~ChannelBlocks() { clear(); }
  ChannelBlocks(const ChannelBlocks &) = delete;
  ChannelBlocks &operator=(const ChannelBlocks &) = delete;

  // `count` empty blocks in place of the present ones; false when the
  // table cannot be allocated.
  bool reset(int count) noexcept {
    clear();
    if (count <= kInline) {
      blocks_ = inline_;
    } else {
      void *table = std::calloc(static_cast<std::size_t>(count), sizeof(HeapArray<double>));
      if (!table) return false;
      blocks_ = static_cast<HeapArray<double> *>(table);
      for (int c = 0; c < count; ++c) new (blocks_ + c) HeapArray<double>();
    }
    count_ = count;
    return true;
  }

  int count() const noexcept { return count_; }
  HeapArray<double> &operator[](int c) noexcept { return blocks_[c]; }

 private:
  static constexpr int kInline = 4;

  void clear() noexcept {
    if (blocks_ == inline_) {
      for (int c = 0; c < count_; ++c) inline_[c].reset();
    } else {
      for (int c = 0; c < count_; ++c) blocks_[c].~HeapArray<double>();
      std::free(blocks_);
    }
    blocks_ = nullptr;
    count_ = 0;
  }

  HeapArray<double> inline_[kInline];
  HeapArray<double> *blocks_ = nullptr;
  int count_ = 0;
};

}  // namespace ondo

#endif
