// The emulated BIOS and DOS answer the library's calls as a colour VGA PC
// under plain DOS 5 would: no FOSSIL, no Windows, no DESQview, no network.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "services/services.h"
#include "support/scripted.h"

namespace {

using services::CALLINT;
using services::Registers;

// Here out gives all six registers as they must stand after the call, so one that the call leaves
// alone repeats its input value. For dos_5, ax goes in as 0x3001 and must come back as 0x0005:
// major version 5 in the low byte, minor 0 in the high one.
struct Call {
  const char* what;
  int16_t interrupt;
  Registers in;
  Registers out;
};

void PrintTo(const Call& c, std::ostream* os) { *os << c.what; }

// Arguments left out are 0, so a short row still demands zeros in its remaining registers.
Registers regs(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.si = 0x1111;  // registers no call touches, to see that none does
  r.es = 0x2222;
  return r;
}

class EmulatedCall : public testing::TestWithParam<Call> {
 protected:
  void SetUp() override { services::scripted::install(); }
};

TEST_P(EmulatedCall, AnswersAsThePcWould) {
  const Call& c = GetParam();
  // Junk that no row expects fills these four registers first, so one that CALLINT failed to write
  // would show up.
  Registers out = regs(0xDEAD, 0xBEEF, 0xCAFE, 0xF00D);
  CALLINT(c.interrupt, c.in, out);
  EXPECT_EQ(out.ax, c.out.ax);
  EXPECT_EQ(out.bx, c.out.bx);
  EXPECT_EQ(out.cx, c.out.cx);
  EXPECT_EQ(out.dx, c.out.dx);
  EXPECT_EQ(out.si, c.out.si);
  EXPECT_EQ(out.es, c.out.es);
}

// The names in what become test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Calls, EmulatedCall,
    testing::Values(
        Call{"vga_display_combination", 0x10, regs(0x1A00), regs(0x001A, 0x0008)},
        Call{"ega_information_colour_256k", 0x10, regs(0x1200, 0x0010), regs(0x1200, 0x0003, 0x0009)},
        Call{"no_fossil", 0x14, regs(0x0400, 0, 0, 0xFFFF), regs(0x0400, 0, 0, 0xFFFF)},
        Call{"no_windows", 0x2F, regs(0x1600), regs(0x1600)},
        Call{"no_desqview_version", 0x15, regs(0x1022), regs(0x1022)},
        Call{"dos_5", 0x21, regs(0x3001), regs(0x0005)},
        Call{"no_desqview_date_call_fails", 0x21, regs(0x2B01, 0, 0x4445, 0x5351),
             regs(0x2BFF, 0, 0x4445, 0x5351)},
        Call{"no_network_station", 0x21, regs(0xDC00), regs(0xDC00)},
        Call{"any_other_call_changes_nothing", 0x33, regs(0x0003, 1, 2, 3), regs(0x0003, 1, 2, 3)}),
    [](const testing::TestParamInfo<Call>& info) { return std::string(info.param.what); });

}  // namespace
