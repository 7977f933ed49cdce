/*
 * Answers questions about the call from its stored fields, changing none.
 */
#include "door/callstate.h"

#include "services/services.h"

namespace door {

bool hasCaller(const CallState& call) { return call.DROPTYPE > 0; }

// Blanks alone count as empty too.
bool commandLineEmpty(const CallState& call) {
  return call.commandLine.find_first_not_of(' ') == std::string::npos;
}

int16_t namedPort(const CallState& call) { return static_cast<int16_t>(services::TEXTTOLONG(call.COMPORT)); }

}  // namespace door
