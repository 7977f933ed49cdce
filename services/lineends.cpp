/*
 * Filters received bytes in one pass, the folder carrying a trailing CR into the next call.
 */
#include "services/lineends.h"

namespace services::lineends {

size_t fold(Folder& folder, const uint8_t* in, size_t n, uint8_t* out) {
  constexpr uint8_t kCr = '\r', kLf = '\n', kNul = 0;
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = in[i];
    const bool partOfEnter = folder.afterCr && (b == kLf || b == kNul);
    // Updated for dropped bytes too, so CR LF LF keeps its second LF.
    folder.afterCr = b == kCr;
    if (!partOfEnter) out[kept++] = b;
  }
  return kept;
}

}  // namespace services::lineends
