// The caller's Enter as terminals and telnet clients send it: CR alone, CR
// NUL or CR LF. The NUL or LF right after a CR belongs to that Enter and is
// taken out, also when it arrives in a later read; a NUL or LF anywhere else
// is a key of the caller's. Lines with telnet do the same in their filter.
#pragma once
#include <cstddef>
#include <cstdint>

namespace services::lineends {

struct Folder {
  bool afterCr = false;  // the last byte taken in was a CR
};

// Copies n received bytes to out (which may be in itself: it never gets
// ahead of the input) without the NUL or LF of a CR NUL or CR LF. Returns
// the count of bytes kept.
size_t fold(Folder& folder, const uint8_t* in, size_t n, uint8_t* out);

}  // namespace services::lineends
