// What a long computation of the library reports as it runs, and how its
// caller stops it.
#ifndef ONDO_UTIL_OBSERVER_H
#define ONDO_UTIL_OBSERVER_H

namespace ondo {

// How far a decomposition has come when an IMF is complete: the number of
// IMFs so far, the last one's mask half-length and the extrema left in the
// residual.  The decomposition ends when the mask nears the length of the
// signal or the extrema run out, so these say how much is left.
struct ImfDone {
  int imfs;
  double mask_length;
  int extrema;
  int length;  // samples of the signal decomposed
};

// Told about a decomposition as it runs, always on the calling thread.
class Observer {
 public:
  // Asked between IMFs, between filter iterations and between blocks of a
  // long transform; false stops the decomposition as if it had failed.
  virtual bool keep_going() noexcept = 0;
  // Another IMF is complete.
  virtual void imf_done(const ImfDone &done) noexcept = 0;

 protected:
  ~Observer() = default;
};

}  // namespace ondo

#endif
