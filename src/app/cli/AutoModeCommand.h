/*
 * Declares the factory for the command that switches auto permission mode.
 */
#pragma once

#include "app/cli/Command.h"

namespace kestrine {

Command makeAutoModeCommand();

}  // namespace kestrine
