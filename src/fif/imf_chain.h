// Releasing the chain of records that the decomposition driver returns.
#ifndef ONDO_FIF_IMF_CHAIN_H
#define ONDO_FIF_IMF_CHAIN_H

#include "ondo.h"

namespace ondo {

// Frees the head's values and every record after the head with its values,
// and leaves the head all zero.  The head itself is held by value.
void release_chain(ImfNode &head) noexcept;

}  // namespace ondo

#endif
