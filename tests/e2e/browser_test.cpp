// The wall's web page in a real browser: `quilbord --show html` opened in
// Debian's Chromium, headless. The page as printed must parse into the wall's
// text and nothing else (no element a line could smuggle in); a copy with a
// probe script added (the page itself allows none) reads back the colours
// the browser computed for each line. Skipped, with a message, where no
// Chromium is installed (Debian: apt-get install chromium); QUILL_CHROMIUM
// may name the browser's binary instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/search.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::countOf;
using testsupport::place;
using testsupport::readFile;
using testsupport::record;
using testsupport::runSysop;
using testsupport::writeFile;

constexpr int kBrowserWait = 90000;  // a first start of the browser can take a while

std::string findChromium() {
  if (const char* named = std::getenv("QUILL_CHROMIUM"); named && *named) return named;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    for (const char* name : {"chromium", "chromium-browser"}) {
      const fs::path candidate = fs::path(dirs.substr(at, end - at)) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    at = end + 1;
  }
  return "";
}

// The DOM of a page after it has loaded, as the browser serialises it.
std::string domOf(const std::string& browser, const fs::path& page) {
  testpty::Options o;
  o.program = browser;
  o.args = {"--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + (fs::current_path() / ("profile-" + page.stem().string())).string()};
  if (::geteuid() == 0) o.args.push_back("--no-sandbox");  // Chromium refuses root otherwise
  o.args.push_back("--dump-dom");
  o.args.push_back("file://" + fs::absolute(page).string());
  o.env = {"HOME=" + fs::current_path().string()};
  o.sysopTerminal = false;
  o.caller = testpty::CallerLine::pipes;
  testpty::Process browserRun(o);
  const testpty::ExitStatus end = browserRun.waitExit(kBrowserWait);
  EXPECT_TRUE(end.exited && end.code == 0) << "the browser: " << browserRun.sysopOutput();
  return browserRun.callerOutput();
}

std::string percentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// For every run of the wall's rows, the probe reports the row, the colours
// the browser computed and the text, each entry percent-encoded.
constexpr char kProbe[] =
    "<script>"
    "const out = []; let row = 1;"
    "for (const node of document.querySelector('.quillboard pre').childNodes) {"
    "  if (node.nodeType === Node.TEXT_NODE) { row += node.textContent.split('\\n').length - 1; continue; }"
    "  const s = getComputedStyle(node);"
    "  out.push(encodeURIComponent([row, s.color, s.backgroundColor, node.textContent].join('\\t')));"
    "}"
    "const probe = document.createElement('div'); probe.id = 'probe'; probe.textContent = out.join(' ');"
    "document.body.appendChild(probe);"
    "</script>";

struct StyledRun {
  int row;
  std::string color, background, text;
};

std::vector<StyledRun> probed(const std::string& dom) {
  std::vector<StyledRun> runs;
  const size_t open = dom.find("<div id=\"probe\">");
  if (open == std::string::npos) return runs;
  const size_t from = open + 16;
  const std::string encoded = dom.substr(from, dom.find("</div>", from) - from);
  for (size_t at = 0; at < encoded.size();) {
    size_t end = encoded.find(' ', at);
    if (end == std::string::npos) end = encoded.size();
    const std::string entry = percentDecoded(encoded.substr(at, end - at));
    std::vector<std::string> fields;
    for (size_t f = 0, tab; fields.size() < 3 && (tab = entry.find('\t', f)) != std::string::npos; f = tab + 1)
      fields.push_back(entry.substr(f, tab - f));
    size_t textAt = 0;
    for (int k = 0; k < 3; ++k) textAt = entry.find('\t', textAt) + 1;
    runs.push_back({std::stoi(fields[0]), fields[1], fields[2], entry.substr(textAt)});
    at = end + 1;
  }
  return runs;
}

// The run of row r whose text, without the blanks around it, is text.
const StyledRun* runOf(const std::vector<StyledRun>& runs, int r, const std::string& text) {
  for (const StyledRun& run : runs) {
    const size_t first = run.text.find_first_not_of(' ');
    const size_t last = run.text.find_last_not_of(' ');
    if (run.row == r && first != std::string::npos && run.text.substr(first, last - first + 1) == text)
      return &run;
  }
  return nullptr;
}

TEST(Browser, TheWallsPageShowsTheSixLinesAsTextInTheirColours) {
  const std::string browser = findChromium();
  if (browser.empty())
    GTEST_SKIP() << "no Chromium installed (Debian: apt-get install chromium): the page is not checked in a browser";
  testsupport::TempDir dir;
  testsupport::writePicture();
  struct Line {
    std::string author, text, colour, shown, rgb;
  };
  const std::vector<Line> lines = {
      {"Blue Caller", "in blue", "1", "in blue", "rgb(0, 0, 170)"},
      {"Eve <i>", "<b>bold</b> & <script>alert(1)</script>", "4", "<b>bold</b> & <script>alert(1)</script>",
       "rgb(170, 0, 0)"},
      {"Grey \"Quoted\"", "it's \"quoted\" &amp; &lt;", "7", "it's \"quoted\" &amp; &lt;", "rgb(170, 170, 170)"},
      {"Old Tool", "bell\x07 esc\x1b[31m", "10", "bell? esc?[31m", "rgb(85, 255, 85)"},
      {"Accent", "caf\x82 \xb0\xb1\xb2 \xdb", "13", "caf\u00e9 \u2591\u2592\u2593 \u2588", "rgb(255, 85, 255)"},
      {"Yellow Caller", "in yellow", "14", "in yellow", "rgb(255, 255, 85)"},
  };
  std::string image;
  for (size_t n = 0; n < lines.size(); ++n)
    place(image, n * 128, record(lines[n].text + "\x12" + lines[n].author + "\x14" + lines[n].colour));
  writeFile("quilbord.qwb", image);
  const testsupport::Ran shown = runSysop({"--show", "html"});
  ASSERT_EQ(shown.code, 0) << shown.err;
  writeFile("wall.html", shown.out);

  // The page as it is: its markup is the wall's and nothing a line brought.
  const std::string dom = domOf(browser, "wall.html");
  ASSERT_NE(dom.find("<pre>"), std::string::npos) << dom;
  EXPECT_EQ(countOf(dom, "<script"), 0);
  EXPECT_EQ(countOf(dom, "<b>"), 0);
  EXPECT_EQ(countOf(dom, "<i>"), 0);
  EXPECT_NE(dom.find("&lt;b&gt;bold&lt;/b&gt; &amp; &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(dom.find("Eve &lt;i&gt; Said:"), std::string::npos);

  // A copy with the probe, which the page's own policy would not run.
  std::string probe = shown.out;
  const size_t policy = probe.find("<meta http-equiv=\"Content-Security-Policy\"");
  ASSERT_NE(policy, std::string::npos);
  probe.erase(policy, probe.find('\n', policy) + 1 - policy);
  probe.insert(probe.find("</body>"), kProbe);
  writeFile("probe.html", probe);
  const std::vector<StyledRun> runs = probed(domOf(browser, "probe.html"));
  ASSERT_FALSE(runs.empty()) << "the probe reported nothing";

  std::map<int, std::string> rows;
  for (const StyledRun& run : runs) rows[run.row] += run.text;
  EXPECT_EQ(rows.size(), 16u);
  for (const auto& [r, text] : rows) {
    size_t characters = 0;
    for (unsigned char b : text) characters += (b & 0xC0) != 0x80;
    EXPECT_EQ(characters, 80u) << "row " << r << ": " << text;
  }
  const StyledRun* opening = runOf(runs, 4, "Welcome to Quillboard!");
  ASSERT_NE(opening, nullptr);
  EXPECT_EQ(opening->color, "rgb(255, 85, 85)");
  for (size_t n = 0; n < lines.size(); ++n) {
    const int r = 6 + 2 * static_cast<int>(n);
    const StyledRun* line = runOf(runs, r, lines[n].shown);
    ASSERT_NE(line, nullptr) << "row " << r << ": " << rows[r];
    EXPECT_EQ(line->color, lines[n].rgb) << lines[n].shown;
    EXPECT_EQ(line->background, "rgb(0, 0, 0)") << lines[n].shown;
    std::string author = lines[n].author;
    for (char& c : author) c = static_cast<unsigned char>(c) < 32 ? '?' : c;
    const StyledRun* by = runOf(runs, r - 1, author + " Said:");
    ASSERT_NE(by, nullptr) << "row " << r - 1 << ": " << rows[r - 1];
    EXPECT_EQ(by->color, "rgb(0, 170, 0)");
  }
}

}  // namespace
