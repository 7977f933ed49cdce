// What the telnet filter of a handed-over socket costs per byte: the caller's
// input (typed text with a window size now and then, a paste of plain text)
// and the door's output (a picture, with and without bytes 255 to double).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "services/telnet.h"

namespace {

constexpr size_t kChunk = 4096;  // a receive ring's worth, as the line reads it

std::string typedWithNaws() {
  std::string s;
  while (s.size() < kChunk - 16) s += std::string("a line of typing\r\0", 18) + "\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0";
  return s;
}

std::string plain(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

// Half-block art: many high bytes, one in 16 of them 255.
std::string picture(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += static_cast<char>(i % 16 == 0 ? 0xff : 0xb0 + i % 4);
  return s;
}

void receive(benchmark::State& st, const std::string& in) {
  services::telnet::Filter f;
  uint8_t out[kChunk];
  for (auto _ : st) {
    benchmark::DoNotOptimize(services::telnet::receive(f, reinterpret_cast<const uint8_t*>(in.data()), in.size(), out));
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * in.size()));
}

void escape(benchmark::State& st, const std::string& in) {
  std::string out;
  for (auto _ : st) {
    out.clear();
    services::telnet::escape(in.data(), in.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * in.size()));
}

void BM_TelnetReceiveTyping(benchmark::State& st) { receive(st, typedWithNaws()); }
void BM_TelnetReceivePaste(benchmark::State& st) { receive(st, plain(kChunk)); }
void BM_TelnetEscapeText(benchmark::State& st) { escape(st, plain(kChunk)); }
void BM_TelnetEscapePicture(benchmark::State& st) { escape(st, picture(kChunk)); }

BENCHMARK(BM_TelnetReceiveTyping);
BENCHMARK(BM_TelnetReceivePaste);
BENCHMARK(BM_TelnetEscapeText);
BENCHMARK(BM_TelnetEscapePicture);

}  // namespace

BENCHMARK_MAIN();
