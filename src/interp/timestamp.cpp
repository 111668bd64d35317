// The current local date and time on R's console.
#include <ctime>

#include <R_ext/Print.h>

#include "interp/interp.h"

namespace {

constexpr std::size_t kStampBytes = 40;
char stamp[kStampBytes];

}  // namespace

namespace ondo {

// For example "05 March 2024 02:07:09 PM".  Host thread only: the text is
// formatted into one static buffer.
void timestamp() noexcept {
  const std::time_t now = std::time(nullptr);
  const std::tm *local = std::localtime(&now);
  // Without a local time, or when the text does not fit (the buffer is then
  // undefined), an empty line is printed.
  if (!local ||
      std::strftime(stamp, kStampBytes, "%d %B %Y %I:%M:%S %p", local) == 0)
    stamp[0] = '\0';
  Rprintf("%s\n", stamp);
}

}  // namespace ondo
