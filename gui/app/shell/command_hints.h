// The hints of the main window's commands, from the language library: the
// status bar shows a menu item's hint while it is selected, and a tool bar
// button's hint is its tool tip.
#pragma once

#include <cstdint>
#include <string>

// The hint of the command; empty when it has none.
std::string commandHint(uint32_t command);
