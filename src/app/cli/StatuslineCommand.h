/*
 * Gives the command table its `statusline` entry, built in StatuslineCommand.cpp.
 */
#pragma once

#include "app/cli/Command.h"

namespace kestrine {

Command makeStatuslineCommand();

}  // namespace kestrine
