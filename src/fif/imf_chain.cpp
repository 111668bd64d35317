/*
 * Walks the chain once, reading each link before its record is freed; a repeated call finds
 * nothing left.
 */
#include "fif/imf_chain.h"

#include <cstdlib>

namespace ondo {

void release_chain(ImfNode &head) noexcept {
  std::free(head.values);
  ImfNode *record = head.next;
  while (record) {
    ImfNode *following = record->next;
    std::free(record->values);
    std::free(record);
    record = following;
  }
  head = ImfNode{};
}

}  // namespace ondo
