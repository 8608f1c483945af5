#pragma once

#include <ostream>
#include <vector>

#include "app/cli/Command.h"
#include "core/setup/Doctor.h"

namespace kestrine {

// `kestrine doctor`: says, for this machine, whether Kestrine hears Claude Code and which terminals
// answers can reach, with the fix for each thing that stands in the way.
Command makeDoctorCommand();

// Prints the findings, one line each and the fix under it; 0 when nothing needs fixing, else 1.
int printFindings(const std::vector<Doctor::Finding>& findings, std::ostream& out);

}  // namespace kestrine
