// libvterm as the benchmarks' yardstick: an 80x25 screen fed UTF-8, the high
// bytes as their CP437 glyphs and the low ones as they are, since they are
// its control codes too.
#pragma once
#ifdef QUILL_HAVE_VTERM
#include <vterm.h>

#include <algorithm>
#include <string>

#include "base/cp437.h"

namespace benchvterm {

inline std::string forVterm(const std::string& cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (unsigned char b : cp437) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      base::appendUtf8(out, base::cp437ToUnicode(b));
    }
  }
  return out;
}

class Screen {
 public:
  Screen() : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, discard, nullptr);
    vterm_screen_reset(vterm_obtain_screen(vt_), 1);
  }
  ~Screen() { vterm_free(vt_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  // In reads of a terminal's size: one write of megabytes can overrun libvterm.
  void feed(const std::string& utf8) {
    constexpr size_t kRead = 4096;
    for (size_t at = 0; at < utf8.size(); at += kRead)
      vterm_input_write(vt_, utf8.data() + at, std::min(kRead, utf8.size() - at));
  }

 private:
  static void discard(const char*, size_t, void*) {}
  VTerm* vt_;
};

}  // namespace benchvterm
#endif
