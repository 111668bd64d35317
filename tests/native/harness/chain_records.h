// What the tests of whole decompositions read from a chain of records, and
// the controls that keep such runs short.
#ifndef ONDO_TEST_CHAIN_RECORDS_H
#define ONDO_TEST_CHAIN_RECORDS_H

#include <cstddef>
#include <vector>

#include "fif/imf_chain.h"
#include "fif/options.h"
#include "ondo.h"

// Every record of a chain: its values (`width` doubles each, where it has
// any) and the details of each record.
struct ChainRecords {
  std::vector<std::vector<double>> values;
  std::vector<int> iterations, min_index;
  std::vector<double> mask_length;

  // Reads the chain from head and releases it.
  void take(ImfNode &head, std::size_t width) {
    for (const ImfNode *r = &head; r; r = r->next) {
      if (r->values) values.emplace_back(r->values, r->values + width);
      iterations.push_back(r->iterations);
      min_index.push_back(r->min_index);
      mask_length.push_back(r->mask_length);
    }
    ondo::release_chain(head);
  }
};

// The specified controls with a looser tolerance and a faster growth of
// the masks: fewer iterations and IMFs.
inline ondo::Options quick_options() {
  ondo::Options options = ondo::specified_options(ondo::kImfLimit);
  options.tolerance = 1e-4;
  options.growth_factor = 1.3;
  return options;
}

#endif
