#include "app/cli/AutoModeCommand.h"
#include "app/cli/CommandLine.h"
#include "app/cli/DoctorCommand.h"
#include "app/cli/FocusCommand.h"
#include "app/cli/HooksCommand.h"
#include "app/cli/SendTextCommand.h"
#include "app/cli/ServiceCommand.h"
#include "app/cli/StatuslineCommand.h"
#include "app/cli/ToggleCommand.h"
#include "app/cli/TranscriptCommand.h"

namespace kestrine {

// Each command lives in its own file; this table is the one place that lists them.
const std::vector<Command>& CommandLine::commands() {
    static const std::vector<Command> table = {
        makeHooksCommand(),      makeStatuslineCommand(), makeAutoModeCommand(),
        makeTranscriptCommand(), makeSendTextCommand(),   makeFocusCommand(),
        makeToggleCommand(),     makeDoctorCommand(),     makeServiceCommand(),
    };
    return table;
}

}  // namespace kestrine
