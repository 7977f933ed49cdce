// The caller's character set, settled once at the start of a call: the
// line's setting, or else the caller's terminal asked where a UTF-8
// character left its cursor.
#pragma once

namespace termlib {

struct Library;

// Sets lib.callerUtf8. Only an ANSI terminal is asked (an ASCII or AVATAR
// one cannot answer); AVATAR, whose codes carry code page 437 bytes, is
// never UTF-8.
void findCallerCharset(Library& lib);

}  // namespace termlib
