// The output core: every byte to the caller and to the local screen.
#pragma once
#include <cstdint>
#include <string>

namespace termlib {

void SENDTEXT(const std::string& text);    // caller, local screen, status tick
void SENDLINE(const std::string& text);    // text + CR LF, one tick
void SENDDIRECT(const std::string& text);  // caller and local screen, no tick
void SENDREMOTE(const std::string& text);  // caller only
void SENDBELL();
void LOCALTEXT(const std::string& text);   // local screen only
void NEWLINES(int16_t n);
void BACKSPACES(int16_t n);

}  // namespace termlib
