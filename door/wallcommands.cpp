/*
 * Reads the stored wall and either prints it in a chosen form or takes one record off it. Each
 * command begins with readWall() and stops at its error, which failed() turns into a message on
 * standard error and exit code 1. The printing commands hand one finished string to print(), so a
 * file that cannot be read leaves standard output empty. Deleting shows the record first and
 * relies on its raw bytes to notice a change before the removal.
 */
#include "door/wallcommands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/cp437.h"
#include "base/fatal.h"
#include "base/recordfile.h"
#include "config/config.h"
#include "door/log.h"
#include "door/oneliners.h"
#include "door/wallformats.h"
#include "door/wallscreen.h"
#include "services/offline_machine.h"

namespace door {

namespace {

int failed(const base::FileError& error) {
  std::fprintf(stderr, "quilbord: %s\n", base::fatalText(error.text, error.file).c_str());
  return 1;
}

// All of it, or exit code 1 with the reason (a closed pipe, a full disk).
int print(const std::string& bytes) {
  // fwrite may only fill stdio's buffer, so a full disk can first show at the flush; both must
  // succeed for exit code 0.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    std::perror("quilbord: standard output");
    return 1;
  }
  return 0;
}

// The record as the sysop reads it: author, colour and line.
std::string described(int slot, const Oneliner& one) {
  return "line " + std::to_string(slot) + ", by " +
         (one.author.empty() ? std::string("no one") : base::visibleUtf8(one.author)) + ": " +
         base::visibleUtf8(one.text);
}

// On the sysop's terminal: whether the sysop answers yes.
bool sysopAgrees(int slot, const Oneliner& one) {
  std::printf("Delete %s\nDelete it? [y/N] ", described(slot, one).c_str());
  // The question ends without a line feed, so it could stay in stdio's buffer while fgets waits.
  std::fflush(stdout);
  char answer[64];
  if (!std::fgets(answer, sizeof answer, stdin)) return false;
  // Only the first character counts: "yes" agrees, an empty line or a leading blank does not.
  return answer[0] == 'y' || answer[0] == 'Y';
}

}  // namespace

int showWall(ShowFormat format) {
  const Wall wall = readWall();
  if (wall.error) return failed(wall.error);
  // Text needs the records alone and JSON the settings too, so each returns before a file it has
  // no use for can make it fail.
  if (format == ShowFormat::text) return print(wallText(wall.slots));

  config::Settings set;
  if (const base::FileError error = config::readSettings(set)) return failed(error);
  if (format == ShowFormat::json) return print(wallJson(wall.slots, set));

  base::FileError error = config::pictureNameError(set);
  if (error) return failed(error);
  const int picture = base::openChecked(set.ansi_file_name.c_str(), O_RDONLY, error);
  if (picture < 0) return failed(error);
  const WallScreen screen = drawWallScreen(picture, set, wall.slots);
  switch (format) {
    case ShowFormat::ansi: return print(screen.ansi);
    case ShowFormat::utf8: return print(screenUtf8(screen));
    case ShowFormat::html: return print(screenHtml(screen, set.opening_line, HtmlForm::document));
    case ShowFormat::htmlFragment: return print(screenHtml(screen, set.opening_line, HtmlForm::fragment));
    case ShowFormat::text:
    case ShowFormat::json: break;
  }
  return 1;
}

int listWall() {
  const Wall wall = readWall();
  if (wall.error) return failed(wall.error);
  return print(wallList(wall.slots));
}

int deleteLine(int slot, bool confirmed) {
  const Wall wall = readWall();
  if (wall.error) return failed(wall.error);
  const Oneliner& shown = wall.slots.at(slot - 1);
  if (!confirmed) {
    if (!::isatty(STDIN_FILENO)) {
      std::fputs("quilbord: --delete asks before it deletes: run it on a terminal, or add --yes\n", stderr);
      return 1;
    }
    if (!sysopAgrees(slot, shown)) {
      std::printf("Nothing deleted.\n");
      return 1;
    }
  }
  // The log's time of day comes from the machine.
  services::offline::OfflineMachine machine;
  // After a question the raw record goes along, so a line saved meanwhile is not deleted unseen;
  // after --yes no record was shown and there is nothing to compare.
  const Removal removal = removeOneliner(slot, confirmed ? nullptr : &shown.raw);
  if (removal.error) return failed(removal.error);
  if (removal.moved) {
    std::printf(
        "Line %d changed while you were asked (a caller saved a line meanwhile): nothing deleted.\n"
        "See quilbord --wall.\n",
        slot);
    return 1;
  }
  // Taken from the removal, not from shown: after --yes the slot may have changed since
  // readWall().
  const Oneliner& gone = removal.removed;
  LOGLINE("Sysop deleted line " + std::to_string(slot) + " by " + (gone.author.empty() ? "no one" : gone.author) +
          ": " + gone.text);
  std::printf("Deleted %s\n", described(slot, gone).c_str());
  return 0;
}

}  // namespace door
