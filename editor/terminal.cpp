/*
 * Keeps one shared terminal for the editor: until useTerminal replaces it, writes vanish and a
 * read throws std::logic_error.
 */
#include "editor/terminal.h"

#include <stdexcept>

namespace editor {

namespace {

Terminal current{
    [](const char*, size_t) {},
    [](int) -> int { throw std::logic_error("no terminal chosen"); },
};

}  // namespace

void useTerminal(const Terminal& terminal) { current = terminal; }

const Terminal& currentTerminal() { return current; }

}  // namespace editor
