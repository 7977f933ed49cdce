// quilbord: the oneliners door. The BBS starts it with the drop file's path;
// the sysop may run it with --calls or --attach to reach the calls running,
// or with --show, --wall or --delete for the wall itself.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "door/callstate.h"
#include "door/log.h"
#include "door/mainflow.h"
#include "door/options.h"
#include "door/sysopcommands.h"
#include "door/wallcommands.h"
#include "services/linux_machine.h"
#include "termlib/library.h"

namespace {

// Answers an option or runs one of the sysop's commands, instead of a call.
int answerOptions(const door::DoorOptions& options) {
  switch (options.request) {
    case door::DoorRequest::help: std::fputs(door::usageText().c_str(), stdout); return 0;
    case door::DoorRequest::version: std::fputs(door::versionText().c_str(), stdout); return 0;
    case door::DoorRequest::calls: return door::listCalls();
    case door::DoorRequest::attach: return door::attachToCall(options.callId);
    case door::DoorRequest::show: return door::showWall(options.format);
    case door::DoorRequest::wall: return door::listWall();
    case door::DoorRequest::deleteLine: return door::deleteLine(options.slot, options.yes);
    case door::DoorRequest::misused: std::fputs(door::misusedText(options.option).c_str(), stderr); return 1;
    case door::DoorRequest::badOption:
    default: std::fputs(door::badOptionText(options.option).c_str(), stderr); return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const door::DoorOptions options = door::readOptions(arguments);
      options.request != door::DoorRequest::call) {
    try {
      return answerOptions(options);
    } catch (const base::FatalReport& fatal) {
      base::reportToStderr(fatal.text);
    }
  }

  const std::unique_ptr<services::Machine> machine = services::linuxmachine::install();
  // The call's terminal library: made here, as a sysop who attaches before
  // it starts is told what it holds then; it outlives a fatal report's end.
  termlib::Library lib;
  // The call state, filled once from the drop file.
  door::CallState call;
  try {
    const termlib::CallSetup setup = door::prepareCall(call, arguments);
    const std::string attachNote = setup.caller ? door::offerSysopAttach(lib, call) : std::string();
    door::runCall(lib, call, setup, attachNote);
  } catch (const base::FatalReport& fatal) {
    door::logFatalReport(fatal.text);
    services::linuxmachine::reportFatal(fatal.text);
  }
}
