// Registers the core's table (link/core.h) for ondo_r: called once, when
// ONDO is loaded.
#ifndef ONDO_LINK_PUBLISH_H
#define ONDO_LINK_PUBLISH_H

namespace ondo {

void publish_core_functions();

}  // namespace ondo

#endif
