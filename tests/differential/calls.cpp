// The calls of the comparison: every drop-file type with each emulation it
// can ask for, on every kind of caller's line; the edge keys at each prompt;
// the pictures through the sysop's local screen; calls the sysop watches and
// steps into; quconf sessions; the sysop's commands and the calls that end
// in an error. Every key waits for a text first, so both builds get the same
// keys at the same points of the call.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "differential/differential.h"
#include "support/dropfiles.h"

namespace differential {

namespace {

namespace fs = std::filesystem;
using testpty::CallerLine;
using testsupport::crlfLines;
using testsupport::linesWith;

// The prompt texts a step can wait for, spelled as the programs print them: a changed character
// leaves a step waiting for text that does not come. Steps on the sysop's or an attached screen
// wait for the shorter "add a line?" instead of this one.
const std::string kAdd = "Ya wanna add a line? ";
const std::string kColour = "Choose a color (1-F): ";
const std::string kLine = "Enter your line: ";
const std::string kSave = "Is that what you want to save? ";
const std::string kPause = "[Slap A Key]";
const std::string kMenu = "Make a choice: ";
const std::string kNewString = "Enter new string:";

// dorinfo() splits this name over two lines and door32() also writes the first name, both spelled
// out there, so a change here must be made there too. pcboard() puts it at offset 84 and its next
// field at 109, which leaves room for 25 characters.
const std::string kCallerName = "Fern Caller";

// Binary mode keeps each byte of a picture as it is on disk. A file that cannot be opened reads as
// an empty string, not as an error.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

enum class Emulation { ascii, ansi, avatar };
const char* emulationName(Emulation e) {
  switch (e) {
    case Emulation::ascii: return "ascii";
    case Emulation::ansi: return "ansi";
    case Emulation::avatar: return "avatar";
  }
  // Reached only by a value outside the enum; the switch has no default, so a compiler can still
  // warn about an emulation added without a name.
  return "?";
}

struct LineKind {
  const char* name;
  CallerLine line;
  int descriptor;  // a DOOR32.SYS socket handed over on it; -1 on standard input and output
};
const LineKind kPipes{"pipes", CallerLine::pipes, -1};
const LineKind kPty{"pty", CallerLine::pty, -1};
const LineKind kSocket{"socket", CallerLine::socketpair, -1};
// The 5 reaches two places through oneCall(): the handle in the DOOR32.SYS text and the run's
// callerDescriptor. Both come from this one field, so they agree.
const LineKind kHanded{"handed_socket", CallerLine::socketpair, 5};

// A drop-file type: its file name and the file a BBS writes for the caller
// on COM1 with 30 minutes left, in each emulation it can ask for.
struct DropType {
  const char* name;
  const char* file;
  // Types without avatar here test only for ansi when they write their file, so asking them for
  // avatar would give the same bytes as ascii.
  std::vector<Emulation> emulations;
  // Only door32() uses the handle; the others take it unnamed so that one signature fits all
  // types.
  std::string (*bytes)(Emulation, int handle);
};

// Shared by the types that write the emulation as a digit: DORINFO1.DEF, CHAIN.TXT and door32.sys.
const char* numbered(Emulation e) { return e == Emulation::ascii ? "0" : e == Emulation::ansi ? "1" : "2"; }

// Each pair is a line number and its text; the first argument is the number of lines in the file.
std::string dorinfo(Emulation e, int) {
  return crlfLines(linesWith(12, {{1, "Fern Gate BBS"}, {4, "COM1"}, {5, "38400 BAUD,N,8,1"}, {7, "Fern"},
                                  {8, "Caller"}, {10, numbered(e)}, {11, "100"}, {12, "30"}}));
}
std::string doorSys(Emulation e, int) {
  return crlfLines(linesWith(20, {{1, "COM1:"}, {2, "38400"}, {10, kCallerName}, {15, "100"}, {19, "30"},
                                  {20, e == Emulation::ansi ? "GR" : "NG"}}));
}
std::string infoBbs(Emulation e, int) {
  return crlfLines(linesWith(9, {{1, kCallerName}, {2, "38400"}, {3, "1"}, {4, "100"}, {5, "FALSE"}, {7, "30"},
                                 {8, e == Emulation::ansi ? "TRUE" : "FALSE"}}));
}
std::string callinfo(Emulation e, int) {
  return crlfLines(linesWith(29, {{1, kCallerName}, {2, "4"}, {5, "30"}, {6, e == Emulation::ansi ? "COLOR" : "MONO"},
                                  {28, "REMOTE"}, {29, "COM1"}}));
}
std::string sfdoors(Emulation e, int) {
  return crlfLines(linesWith(11, {{2, kCallerName}, {5, "38400"}, {6, "1"}, {7, "30"},
                                  {10, e == Emulation::ansi ? "TRUE" : "FALSE"}}));
}
std::string chainTxt(Emulation e, int) {
  return crlfLines(linesWith(32, {{3, kCallerName}, {11, "100"}, {14, numbered(e)}, {16, "1800"}, {20, "38400"},
                                  {21, "1"}}));
}
// A record of 127 bytes addressed by offset, not by line. Each replace() takes out as many
// characters as it puts in, so the length and the later offsets hold. The 30 minutes at 109 are a
// binary value followed by a zero byte, not the digits "30".
std::string pcboard(Emulation e, int) {
  std::string b(127, ' ');
  b[11] = e == Emulation::ansi ? 'Y' : 'N';
  b.replace(18, 5, "38400");
  b.replace(84, kCallerName.size(), kCallerName);
  b[109] = 30;
  b[110] = 0;
  b[125] = '1';
  return b;
}
// The emulation has no place in this line, so dropTypes() lists the type with ansi alone.
std::string dobbs(Emulation, int) { return "DOOR 38400 1\r\n"; }
// The second line is the handle: "5" on kHanded, "-1" on the lines that hand nothing over.
std::string door32(Emulation e, int handle) {
  return crlfLines({"2", std::to_string(handle), "38400", "Fern Gate", "1", kCallerName, "Fern", "100", "30",
                    numbered(e), "1"});
}

// Built on the first call and kept until the program ends, so the references typeNamed() returns
// stay valid. A type added here gets its drop-file calls from dropFileCalls() without further
// changes.
const std::vector<DropType>& dropTypes() {
  static const std::vector<DropType> types = {
      {"dorinfo", "DORINFO1.DEF", {Emulation::ascii, Emulation::ansi, Emulation::avatar}, dorinfo},
      {"door_sys", "DOOR.SYS", {Emulation::ascii, Emulation::ansi}, doorSys},
      {"info_bbs", "INFO.BBS", {Emulation::ascii, Emulation::ansi}, infoBbs},
      {"callinfo", "CALLINFO.BBS", {Emulation::ascii, Emulation::ansi}, callinfo},
      {"sfdoors", "SFDOORS.DAT", {Emulation::ascii, Emulation::ansi}, sfdoors},
      {"chain_txt", "CHAIN.TXT", {Emulation::ascii, Emulation::ansi, Emulation::avatar}, chainTxt},
      {"pcboard", "PCBOARD.SYS", {Emulation::ascii, Emulation::ansi}, pcboard},
      {"dobbs_bat", "DOBBS.BAT", {Emulation::ansi}, dobbs},
      {"door32", "door32.sys", {Emulation::ascii, Emulation::ansi, Emulation::avatar}, door32},
  };
  return types;
}

// Waits and types on the same side. Calls watched by the sysop also use it with an empty send, to
// wait without typing, and with an empty wait, to type as soon as the step before is done.
Step caller(const std::string& wait, const std::string& send) { return {Side::caller, wait, Side::caller, send}; }
Step sysop(const std::string& wait, const std::string& send) { return {Side::sysop, wait, Side::sysop, send}; }

Step attached(const std::string& wait, const std::string& send) {
  return {Side::attached, wait, Side::attached, send};
}
// Waits on the caller's side and types nothing, so the sysop joins at a known prompt of the call.
Step attachAt(const std::string& wait) {
  Step s = caller(wait, "");
  s.attach = true;
  return s;
}

// What the caller types at each prompt of a call that saves a line, then
// sees the wall again, declines and leaves. Each prompt's extra keys come
// before the answer that takes the call on; at the pause they are the key.
struct Keys {
  // Sent after each answer, but not after pauseKey, since the pause takes a single key. The
  // defaults as a whole give a plain call that saves one line.
  std::string enter = "\r";
  std::string atAdd, atColour, atLine, atSave;
  std::string pauseKey = " ";
  std::string colour = "c";
  std::string line = "A line from the differential run";
  std::string answer;  // a terminal's answer to the door's question about its character set
};

// Extra keys and answer go out in one send: with "ab" in atAdd the first question gets "abY\r".
// After the save the steps expect the pause, the add question again, and a second pause, which
// always gets a plain space whatever pauseKey holds.
std::vector<Step> savingCall(const Keys& k) {
  std::vector<Step> steps;
  // ESC [6n is the terminal request for the cursor's position. With an empty answer no step waits
  // for it, so the call goes straight to the first question.
  if (!k.answer.empty()) steps.push_back(caller("\x1b[6n", k.answer));
  steps.push_back(caller(kAdd, k.atAdd + "Y" + k.enter));
  steps.push_back(caller(kColour, k.atColour + k.colour + k.enter));
  steps.push_back(caller(kLine, k.atLine + k.line + k.enter));
  steps.push_back(caller(kSave, k.atSave + "Y" + k.enter));
  steps.push_back(caller(kPause, k.pauseKey));
  steps.push_back(caller(kAdd, "N" + k.enter));
  steps.push_back(caller(kPause, " "));
  return steps;
}

// The drop file's name is the program's only argument, so the same name must be a key in the
// call's files, as oneCall() arranges.
Run callerRun(const DropType& t, const LineKind& line, std::vector<Step> steps) {
  Run r;
  r.args = {t.file};
  r.line = line.line;
  r.callerDescriptor = line.descriptor;
  r.steps = std::move(steps);
  return r;
}

// Throws on an unknown name, so a misspelled type stops the list from being built instead of
// giving a call without a drop file.
const DropType& typeNamed(const std::string& name) {
  for (const DropType& t : dropTypes())
    if (t.name == name) return t;
  throw std::logic_error("no drop-file type " + name);
}

// Makes a call with one run and its two files, the drop file and the picture. Callers that need
// more runs fill in a Call themselves, and charsetCalls() relies on the single run being runs[0].
Call oneCall(const std::string& name, const DropType& t, Emulation e, const LineKind& line, std::vector<Step> steps,
             const std::string& picture) {
  Call c;
  c.name = name;
  c.files[t.file] = t.bytes(e, line.descriptor);
  c.files["qugrn.ans"] = picture;
  c.runs.push_back(callerRun(t, line, std::move(steps)));
  return c;
}

// Every type, each emulation it has, on every line (a DOOR32.SYS also on a
// socket it hands over, which speaks telnet).
void dropFileCalls(std::vector<Call>& calls, const std::string& picture) {
  // The nine types have 20 emulations between them, which on three lines gives 60 calls; door32
  // adds one more for each of its three emulations, 63 in all.
  for (const DropType& t : dropTypes())
    for (Emulation e : t.emulations) {
      std::vector<LineKind> lines = {kPipes, kPty, kSocket};
      // The name is a const char*, so it is made a std::string first; a bare == would compare
      // pointers.
      if (std::string(t.name) == "door32") lines.push_back(kHanded);
      for (const LineKind& line : lines)
        calls.push_back(oneCall(std::string("drop/") + t.name + "/" + emulationName(e) + "/" + line.name, t, e, line,
                                savingCall(Keys{}), picture));
    }
}

// Keys at the edge of what a prompt takes; none ends a prompt by itself.
struct EdgeKeys {
  const char* name;
  std::string bytes;
};

std::vector<EdgeKeys> edgeKeys() {
  std::string ctrl, high;
  // Carriage return would end the prompt, and Escape is left to the sets that use it on purpose,
  // so 29 of the 31 codes remain.
  for (int c = 1; c < 32; ++c)
    if (c != '\r' && c != 27) ctrl += static_cast<char>(c);
  // Stops at 0xfe because 0xff opens a telnet command; byte_255 tries that one apart.
  for (int c = 0x80; c <= 0xfe; ++c) high += static_cast<char>(c);
  std::string longer;
  // 30 rounds of ten digits make 300 characters.
  for (int i = 0; i < 30; ++i) longer += "0123456789";
  // A literal is split before a letter such as c or a where a hex escape stands in front, since
  // "\x1bc" would be read as one longer escape. The NUL set is joined from counted strings because
  // a plain literal would end at its first zero byte. In byte_255, ff ff is telnet's escaped 255
  // and ff fb 01 its WILL ECHO.
  return {
      {"alt_esc", "\x1bx\x1bh\x1bj\x1b" "c\x1b=\x1b-\x1bq"},
      {"alt_meta", "\xf8\xe8\xea\xe3\xbd\xad"},
      {"ctrl", ctrl},
      {"nul", std::string(1, '\0') + "a" + std::string(1, '\0')},
      {"backspace_col0", "\x08\x08\x7f\x7f" "ab\x08\x7f\x08\x7f\x08" "c\x7f"},
      {"high_bytes", high},
      {"byte_255", "\xff\xff\xff\xfb\x01\xff"},
      {"utf8", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"cursor_keys", "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOP\x1b[3~\x1b[H\x1b[F"},
      {"over_long", longer},
  };
}

void edgeKeyCalls(std::vector<Call>& calls, const std::string& picture) {
  // These two references hide the functions of the same names, so inside this function doorSys and
  // dorinfo are table entries.
  const DropType& doorSys = typeNamed("door_sys");
  const DropType& dorinfo = typeNamed("dorinfo");
  // Each of the ten sets gives five calls for the prompts and five more for the line editor, 100
  // calls in all.
  for (const EdgeKeys& edge : edgeKeys()) {
    const std::string base = std::string("keys/") + edge.name + "/";
    for (const char* prompt : {"add", "colour", "line", "save", "pause"}) {
      // Made anew for each prompt, so the edge keys reach one prompt and the other prompts get
      // their plain answers.
      Keys k;
      const std::string p = prompt;
      if (p == "add") k.atAdd = edge.bytes;
      if (p == "colour") k.atColour = edge.bytes;
      if (p == "line") k.atLine = edge.bytes;
      if (p == "save") k.atSave = edge.bytes;
      // Here the bytes take the place of the space instead of going before an answer, so the first
      // of them may already end the pause.
      if (p == "pause") k.pauseKey = edge.bytes;
      calls.push_back(
          oneCall(base + "at_" + p + "/ansi/socket", doorSys, Emulation::ansi, kSocket, savingCall(k), picture));
    }
    // The line editor on the other lines and in the other emulations.
    Keys k;
    k.atLine = edge.bytes;
    calls.push_back(oneCall(base + "at_line/ansi/pipes", doorSys, Emulation::ansi, kPipes, savingCall(k), picture));
    calls.push_back(oneCall(base + "at_line/ansi/pty", doorSys, Emulation::ansi, kPty, savingCall(k), picture));
    calls.push_back(oneCall(base + "at_line/ascii/socket", dorinfo, Emulation::ascii, kSocket, savingCall(k), picture));
    // DORINFO1.DEF serves here because DOOR.SYS cannot ask for AVATAR.
    calls.push_back(
        oneCall(base + "at_line/avatar/socket", dorinfo, Emulation::avatar, kSocket, savingCall(k), picture));
    calls.push_back(oneCall(base + "at_line/telnet/handed_socket", typeNamed("door32"), Emulation::ansi, kHanded,
                            savingCall(k), picture));
  }
  // Enter as each terminal sends it, at every prompt of the call.
  for (const auto& [name, enter] : std::vector<std::pair<std::string, std::string>>{
           {"cr", "\r"}, {"cr_lf", "\r\n"}, {"cr_nul", std::string("\r\0", 2)}})
    for (const LineKind& line : {kPipes, kPty, kSocket, kHanded}) {
      Keys k;
      k.enter = enter;
      // Only kHanded has a descriptor to hand over, and DOOR32.SYS is the type that can carry its
      // number; the other lines use DOOR.SYS.
      const DropType& t = line.descriptor >= 0 ? typeNamed("door32") : doorSys;
      calls.push_back(oneCall("keys/enter_" + name + "/ansi/" + line.name, t, Emulation::ansi, line, savingCall(k),
                              picture));
    }
  // An empty colour and an empty line: Escape erases what was typed.
  {
    // With the line left empty the next text expected is the pause: neither the save question nor
    // a second add question comes between.
    std::vector<Step> steps = {caller(kAdd, "Y\r"), caller(kColour, "ab\x1b\r"), caller(kLine, "abc\x1b\r"),
                               caller(kPause, " ")};
    calls.push_back(oneCall("keys/escape_erases/ansi/socket", doorSys, Emulation::ansi, kSocket, steps, picture));
  }
  // Declined at the save question.
  {
    // A space before Enter takes the call on to the colour question, while the bare Enter near the
    // end declines. After N at the save question the steps expect the add question again, not the
    // pause.
    std::vector<Step> steps = {caller(kAdd, " \r"), caller(kColour, "5\r"), caller(kLine, "not kept\r"),
                               caller(kSave, "N\r"), caller(kAdd, "\r"), caller(kPause, " ")};
    calls.push_back(oneCall("keys/not_saved/ansi/pipes", doorSys, Emulation::ansi, kPipes, steps, picture));
  }
  // The caller hangs up at each prompt.
  for (const auto& [prompt, before] : std::vector<std::pair<std::string, std::vector<Step>>>{
           {"add", {}},
           {"colour", {caller(kAdd, "Y\r")}},
           {"line", {caller(kAdd, "Y\r"), caller(kColour, "3\r")}},
           {"save", {caller(kAdd, "Y\r"), caller(kColour, "3\r"), caller(kLine, "gone\r")}},
           {"pause", {caller(kAdd, "\r")}}}) {
    // The pair from the list is const, so its steps are copied before the hang-up is added.
    std::vector<Step> steps = before;
    const std::string& text = prompt == "add" ? kAdd : prompt == "colour" ? kColour : prompt == "line" ? kLine
                              : prompt == "save" ? kSave : kPause;
    // The step still waits for the prompt, so the line drops at the same point of the call in both
    // builds.
    Step gone = caller(text, "");
    gone.hangUp = true;
    steps.push_back(gone);
    calls.push_back(oneCall("keys/hang_up_at_" + prompt + "/ansi/socket", doorSys, Emulation::ansi, kSocket, steps,
                            picture));
  }
}

// The terminal answers the door's question (asked of an ANSI caller):
// UTF-8 (column 2) or code page 437 (column 4).
void charsetCalls(std::vector<Call>& calls, const std::string& picture) {
  const DropType& dorinfo = typeNamed("dorinfo");
  for (Emulation e : {Emulation::ansi})
    for (const LineKind& line : {kPipes, kPty, kSocket})
      for (const bool utf8 : {true, false}) {
        Keys k;
        // A cursor report, ESC [row;columnR: the column tells how many cells the door's probe took
        // up on this terminal.
        k.answer = utf8 ? "\x1b[1;2R" : "\x1b[1;4R";
        // Code page 437 has the first and third characters but no euro sign, so the line holds
        // both what can be converted and what cannot. The same bytes are sent when the terminal
        // has answered as code page 437.
        k.atLine = "\xc3\xa9\xe2\x82\xac\xe2\x95\x90 ";  // typed in UTF-8
        Call c = oneCall(std::string("charset/") + (utf8 ? "utf8" : "cp437") + "/" + emulationName(e) + "/" + line.name,
                         dorinfo, e, line, savingCall(k), picture);
        // Must agree with the answer above, so that the run's caller is the kind of terminal it
        // claims to be.
        c.runs[0].callerUtf8 = utf8;
        calls.push_back(std::move(c));
      }
}

// A picture shown in local mode: the sysop's screen at the question and at
// the pause, and the bytes that drew them.
Call localPicture(const std::string& name, const std::string& bytes) {
  // There is no drop file and no argument, which starts the door in local mode. The bare Enter
  // declines to add a line, so the call goes from the question straight to the pause.
  Call c;
  c.name = "picture/" + name;
  c.files["qugrn.ans"] = bytes;
  Run r;
  r.sysopTerminal = true;
  r.steps = {sysop("add a line?", "\r"), sysop(kPause, " ")};
  c.runs.push_back(r);
  return c;
}

void pictureCalls(std::vector<Call>& calls, const std::string& sourceDir, const std::string& artDir) {
  calls.push_back(localPicture("qugrn.ans", readAll(fs::path(sourceDir) / "share/qugrn.ans")));
  // The art directory is optional; without it the shipped picture is the only one compared.
  if (artDir.empty()) return;
  std::vector<fs::path> pictures;
  for (const auto& entry : fs::directory_iterator(artDir)) {
    std::string ext = entry.path().extension().string();
    // The character is taken as unsigned because tolower() is undefined for negative values, which
    // a plain char can hold.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (entry.is_regular_file() && (ext == ".ans" || ext == ".avt")) pictures.push_back(entry.path());
  }
  // A directory is listed in no fixed order; sorting gives the calls the same order on every run.
  std::sort(pictures.begin(), pictures.end());
  for (const fs::path& p : pictures) {
    calls.push_back(localPicture(p.filename().string(), readAll(p)));
    // The same picture down a caller's line: the bytes the door sends.
    std::vector<Step> steps = {caller(kAdd, "\r"), caller(kPause, " ")};
    calls.push_back(oneCall("picture/caller/" + p.filename().string(), typeNamed("door_sys"), Emulation::ansi,
                            kSocket, steps, readAll(p)));
    // AVATAR pictures also down an AVATAR caller's line while the sysop watches.
    if (p.extension() == ".avt") {
      // The caller's key is sent only after both sides have shown the prompt, so the attached
      // screen is at the same point each time. The same three-step pattern runs through
      // watched/whole_call.
      const std::vector<Step> watching = {attachAt(kAdd), attached("add a line?", ""), caller("", "\r"),
                                          caller(kPause, ""), attached(kPause, ""), caller("", " ")};
      calls.push_back(oneCall("picture/avatar_call/" + p.filename().string(), typeNamed("dorinfo"),
                              Emulation::avatar, kSocket, watching, readAll(p)));
    }
  }
}

// A headless call the sysop watches through `quilbord --attach` and steps into with the hot keys.
void watchedCalls(std::vector<Call>& calls, const std::string& picture) {
  const DropType& doorSys = typeNamed("door_sys");
  auto watched = [&](const std::string& name, std::vector<Step> steps) {
    calls.push_back(oneCall("watched/" + name, doorSys, Emulation::ansi, kSocket, std::move(steps), picture));
  };
  // Both screens at every prompt of a whole call.
  watched("whole_call", {attachAt(kAdd), attached("add a line?", ""), caller("", "Y\r"), caller(kColour, ""),
                         attached(kColour, ""), caller("", "e\r"), caller(kLine, ""), attached(kLine, ""),
                         caller("", "watched line\r"), caller(kSave, ""), attached(kSave, ""), caller("", "\r"),
                         caller(kPause, ""), attached(kPause, ""), caller("", " "), caller(kAdd, ""),
                         attached("add a line?", ""), caller("", "\r"), caller(kPause, ""), attached(kPause, ""),
                         caller("", " ")});
  // The hot keys work from the colour question on.
  const std::vector<Step> toColour = {caller(kAdd, "Y\r"), attachAt(kColour), attached(kColour, "")};
  // Works on a copy, so each call starts from the same steps.
  auto then = [&](std::vector<Step> more) {
    std::vector<Step> s = toColour;
    s.insert(s.end(), more.begin(), more.end());
    return s;
  };
  // Starts at the line prompt, with the colour question still open. Steps given to thenFinish()
  // must therefore answer it themselves, which is why each of them ends with the caller's "4\r".
  const std::vector<Step> finish = {caller(kLine, "after the keys\r"), caller(kSave, "\r"), caller(kPause, " "),
                                    caller(kAdd, "\r"), caller(kPause, " ")};
  auto thenFinish = [&](std::vector<Step> more) {
    more.insert(more.end(), finish.begin(), finish.end());
    return then(more);
  };
  // Neither this call nor the next two go on to the finish: the hot key is the last step, and no
  // later prompt is waited for.
  watched("alt_x_at_colour", then({attached("", "\x1bx")}));
  watched("alt_h_at_colour", then({attached("", "\x1bh")}));
  // 0xf8 is x (0x78) with the top bit set, the other way a terminal can send Alt-X.
  watched("alt_x_meta_bit_at_colour", then({attached("", "\xf8")}));
  // Each wait checks the key before it: from 30 minutes, = gives 31, = again 32, and - goes back
  // to 31.
  watched("time_keys", thenFinish({attached("", "\x1b="), attached("31 min", "\x1b="), attached("32 min", "\x1b-"),
                                   attached("31 min", ""), caller("", "4\r")}));
  // Both sides type in turn, each waiting for the other's text. The sysop's Escape ends the chat,
  // and the caller then answers the colour question that was open when it began.
  watched("chat", thenFinish({attached("", "\x1b" "c"), caller("this is the Sysop.", "hello sysop\r"),
                              attached("hello sysop", "hi caller, a longer line of the sysop's to see the wrap of a "
                                                      "chat line at the end of a row\r"),
                              caller("hi caller", ""), attached("", "\x1b"),
                              caller("Sysop Chat Mode Ended.", "4\r")}));
  // 0x1d is Ctrl-]. After it all steps are the caller's, so the call has to go on without the
  // sysop's screen.
  watched("detach", thenFinish({attached("", "\x1d"), caller("", "4\r")}));
  // The sysop's keyboard in local mode: edge keys in the line editor.
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"ctrl", "\x01\x02\x04\x05\x06\x07\x08\x09\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a"},
           {"utf8", "\xc3\xa9\xe2\x82\xac\xe2\x95\x90"},
           {"cursor_keys", "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOP\x1b[3~\x1b[H\x1b[F\x1b[15~"},
           {"backspace_col0", "\x7f\x08" "ab\x7f\x7f\x7f"},
           {"time_keys", "\x1b=\x1b-"}}) {
    Call c;
    c.name = "local/keys_" + name;
    c.files["qugrn.ans"] = picture;
    Run r;
    r.sysopTerminal = true;
    // The edge bytes come first and "local line" after them, so the line is not empty even if the
    // editor drops them all. The ctrl set leaves out, among others, 0x03, which is Ctrl-C on a
    // terminal, and the line ends 0x0a and 0x0d.
    r.steps = {sysop("add a line?", "Y\r"), sysop(kColour, "4\r"), sysop(kLine, bytes + "local line\r"),
               sysop(kSave, "\r"), sysop(kPause, " "), sysop("add a line?", "\r"), sysop(kPause, " ")};
    c.runs.push_back(r);
    calls.push_back(std::move(c));
  }
  // Local mode with /LOCAL and a drop file's caller.
  {
    Call c;
    c.name = "local/slash_local";
    c.files["qugrn.ans"] = picture;
    c.files["DOOR.SYS"] = typeNamed("door_sys").bytes(Emulation::ansi, -1);
    Run r;
    r.args = {"DOOR.SYS", "/LOCAL"};
    r.sysopTerminal = true;
    r.steps = {sysop("add a line?", "\r"), sysop(kPause, " ")};
    c.runs.push_back(r);
    calls.push_back(std::move(c));
  }
}

// A menu letter is sent without Enter, while the text for a field ends with one.
Run quconf(std::vector<Step> steps) {
  Run r;
  r.program = "quconf";
  r.sysopTerminal = true;
  r.steps = std::move(steps);
  return r;
}

void quconfCalls(std::vector<Call>& calls, const std::string& picture) {
  {
    Call c;
    c.name = "quconf/first_run_edit_save";
    // Changes two fields and quits. The runs of a call build on what the earlier ones left behind,
    // so their order must stay: edit, look again, then take a caller.
    c.runs.push_back(quconf({sysop(kMenu, "a"), sysop(kNewString, "Hello from the differential run\r"),
                             sysop(kMenu, "j"), sysop(kNewString, "40\r"), sysop(kMenu, "q")}));
    // The next start shows what was saved; then a call shows it to a caller.
    c.runs.push_back(quconf({sysop(kMenu, "Q")}));
    c.files["qugrn.ans"] = picture;
    c.files["DOOR.SYS"] = typeNamed("door_sys").bytes(Emulation::ansi, -1);
    c.runs.push_back(callerRun(typeNamed("door_sys"), kSocket, savingCall(Keys{})));
    calls.push_back(std::move(c));
  }
  {
    Call c;
    c.name = "quconf/every_field_edge_keys";
    std::vector<Step> steps;
    std::string longer;
    for (int i = 0; i < 20; ++i) longer += "abcdefghij";
    // typed[i] is the text for the field letters[i], so both must keep the same length, ten here;
    // a letter without a text would read past the end. Field d gets the long text, 20 * 10 = 200
    // characters, and field h an empty one.
    const std::vector<std::string> typed = {
        "\x08\x7f" "ab\x7f" "c",  "\x1b[D\x1b[Cx\x1b[A",     "\xc3\xa9\xe2\x82\xac\xe2\x95\x90", longer,
        "\x01\x02\x05\x0b\x0c", "\t tab",              "picture.ans",                       "",
        "Done \xe2\x96\x88",     "12"};
    const std::string letters = "abcdefghij";
    for (size_t i = 0; i < letters.size(); ++i) {
      steps.push_back(sysop(kMenu, std::string(1, letters[i])));
      steps.push_back(sysop(kNewString, typed[i] + "\r"));
    }
    // No field is expected to open for any of these keys: the next steps wait for the menu again,
    // and q still quits.
    steps.push_back(sysop(kMenu, "zZ1 \r"));
    steps.push_back(sysop(kMenu, ""));
    steps.push_back(sysop(kMenu, "q"));
    c.runs.push_back(quconf(steps));
    calls.push_back(std::move(c));
  }
  {
    Call c;
    c.name = "quconf/ctrl_c_in_a_field";
    // Ctrl-C is the last key and no text is waited for after it.
    c.runs.push_back(quconf({sysop(kMenu, "d"), sysop(kNewString, "abc\x03")}));
    calls.push_back(std::move(c));
  }
  {
    Call c;
    c.name = "quconf/quit_at_once";
    c.runs.push_back(quconf({sysop(kMenu, "q")}));
    // Two fields are opened and left with a bare Enter; the start after this one shows what that
    // did to the settings.
    c.runs.push_back(quconf({sysop(kMenu, "b"), sysop(kNewString, "\r"), sysop(kMenu, "a"), sysop(kNewString, "\r"),
                             sysop(kMenu, "q")}));
    c.runs.push_back(quconf({sysop(kMenu, "q")}));
    calls.push_back(std::move(c));
  }
}

Run command(std::vector<std::string> args) {
  Run r;
  r.args = std::move(args);
  r.line = CallerLine::pipes;  // standard output is what it prints
  return r;
}

void commandCalls(std::vector<Call>& calls, const std::string& picture) {
  {
    Call c;
    c.name = "commands/after_a_call";
    c.files["qugrn.ans"] = picture;
    c.files["DOOR.SYS"] = typeNamed("door_sys").bytes(Emulation::ansi, -1);
    // Saves a line first, so the commands that follow have a wall and a call to report.
    c.runs.push_back(callerRun(typeNamed("door_sys"), kSocket, savingCall(Keys{})));
    // The order counts: the delete is tried without a number, then without --yes, then with it,
    // and the closing --show text shows the wall as those left it.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--show"}, {"--show", "text"}, {"--show", "ansi"}, {"--show", "utf8"}, {"--show", "html"},
             {"--show", "html-fragment"}, {"--show", "json"}, {"--show", "bogus"}, {"--wall"}, {"--calls"},
             {"--delete"}, {"--delete", "6"}, {"--delete", "6", "--yes"}, {"--show", "text"}})
      c.runs.push_back(command(args));
    calls.push_back(std::move(c));
  }
  {
    Call c;
    c.name = "commands/empty_directory";
    // The call has no files at all, so each command meets a directory without a wall or a picture.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"--version"}, {"-V"}, {"--bogus"}, {"--show"}, {"--wall"}, {"--calls"},
             {"--attach"}, {"--show", "json", "extra"}})
      c.runs.push_back(command(args));
    calls.push_back(std::move(c));
  }
}

void errorCalls(std::vector<Call>& calls, const std::string& picture) {
  auto one = [&](const std::string& name, std::map<std::string, std::string> files, std::vector<std::string> args,
                 bool terminal) {
    Call c;
    c.name = "errors/" + name;
    c.files = std::move(files);
    Run r = command(std::move(args));
    r.sysopTerminal = terminal;
    // command() has set pipes; on the sysop's terminal there is no caller's line, so that is
    // undone.
    if (terminal) r.line = CallerLine::none;
    c.runs.push_back(r);
    calls.push_back(std::move(c));
  };
  const std::string doorSys = typeNamed("door_sys").bytes(Emulation::ansi, -1);
  one("no_drop_file", {{"qugrn.ans", picture}}, {"DOOR.SYS"}, false);
  // The contents are those of a good DOOR.SYS, so the file's name is all that makes the type
  // unknown.
  one("unknown_type", {{"qugrn.ans", picture}, {"CALLER.TXT", doorSys}}, {"CALLER.TXT"}, false);
  one("no_picture", {{"DOOR.SYS", doorSys}}, {"DOOR.SYS"}, false);
  one("no_picture_local", {}, {}, true);
  // No argument asks for local mode, but this run has pipes and no terminal to show it on.
  one("local_without_terminal", {{"qugrn.ans", picture}}, {}, false);
  one("drop_file_on_terminal_missing", {{"qugrn.ans", picture}}, {"DOOR.SYS"}, true);
}

}  // namespace

// sourceDir must hold share/qugrn.ans; artDir may be empty. The groups are added in a fixed order.
std::vector<Call> everyCall(const std::string& sourceDir, const std::string& artDir) {
  const std::string picture = readAll(fs::path(sourceDir) / "share/qugrn.ans");
  std::vector<Call> calls;
  dropFileCalls(calls, picture);
  edgeKeyCalls(calls, picture);
  charsetCalls(calls, picture);
  pictureCalls(calls, sourceDir, artDir);
  watchedCalls(calls, picture);
  quconfCalls(calls, picture);
  commandCalls(calls, picture);
  errorCalls(calls, picture);
  return calls;
}

}  // namespace differential
