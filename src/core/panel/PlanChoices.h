#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/models/AnyCodable.h"
#include "core/panel/PlanChoice.h"

namespace kestrine {

// The approvals Claude Code's plan prompt offers, by the version of Claude Code the session runs (its
// transcript records carry it). The prompt changed several times and its choices are numbered by
// position, so the same digit means different things in different versions. Observed with each
// version's default settings (the prompt on screen while an ExitPlanMode PermissionRequest waits):
//
//   2.1.63 - 2.1.80   1 Yes, clear context (N% used) and auto-accept edits  2 Yes, auto-accept edits
//                     3 Yes, manually approve edits  4 (feedback)
//   2.1.81 - 2.1.150  1 Yes, auto-accept edits  2 Yes, manually approve edits  3 (feedback)
//   2.1.152 -         1 Yes, and use auto mode  2 Yes, manually approve edits  3 (feedback)
//   without a plan file: "Exit plan mode?" 1 Yes  2 No; from 2.1.235 on the first reads
//                     "Yes, and switch to default (ask each time) for this session".
//
// Claude Code before 2.1.63 posts no http hooks, so its plan prompts never reach the panel. A digit
// selects its choice at once on every one of these prompts, without Enter. The last choice (feedback,
// or "No") is not listed: the panel answers it through the hook (a denial, with the feedback as its
// message), which closes the prompt.
//
// The prompt also depends on the user's settings and account, which the panel cannot see from here:
// "showClearContextOnPlanAccept" (2.1.81 on) puts a clear-context choice first and moves the others
// down by one; where auto mode is unavailable the first choice reads "Yes, auto-accept edits", and
// where bypassing permissions is allowed "Yes, and bypass permissions".
class PlanChoices {
public:
    // Press the choice's keys while the ExitPlanMode request still waits, and answer the request
    // (allow) this long after them. The prompt is on screen within half a second of the request's
    // arrival and stays until a key or an answer closes it. Up to 2.1.198 an allow answered first
    // approves the plan at once in the default mode and closes the prompt, so keys sent after it
    // would be typed into the chat; from 2.1.199 on the allow leaves the prompt alone. A later answer
    // is ignored in every version, and in tests keys won over an answer that followed them by 30 ms.
    static constexpr std::chrono::milliseconds keyDelay{500};

    // The choices, first to last. An unknown or unparsable version is taken for the newest.
    static std::vector<PlanChoice> forVersion(const std::optional<std::string>& claudeCodeVersion,
                                              bool hasPlanFile);

    // Whether the request's ExitPlanMode input shows a plan file, which decides the prompt: from 2.1.76
    // on Claude Code passes the file as "planFilePath"; before, it passes only the plan text, and a
    // plan text is taken to mean a file.
    static bool hasPlanFile(const std::map<std::string, AnyCodable>& toolInput,
                            const std::optional<std::string>& claudeCodeVersion);
};

}  // namespace kestrine
