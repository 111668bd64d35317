// One block of doubles per channel, each owned as a HeapArray and released
// with the set.
#ifndef ONDO_UTIL_CHANNEL_BLOCKS_H
#define ONDO_UTIL_CHANNEL_BLOCKS_H

#include "util/heap.h"
#include "util/per_channel.h"

namespace ondo {

using ChannelBlocks = PerChannel<HeapArray<double>>;

}  // namespace ondo

#endif
