/*
 * Gives the command table its `hooks` entry, built in HooksCommand.cpp.
 */
#pragma once

#include "app/cli/Command.h"

namespace kestrine {

Command makeHooksCommand();

}  // namespace kestrine
