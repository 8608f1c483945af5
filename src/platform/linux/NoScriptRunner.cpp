/*
 * Returns a default Result without looking at the script.
 */
#include "platform/linux/NoScriptRunner.h"

namespace kestrine {

ScriptRunner::Result NoScriptRunner::run(const std::string&) {
    return Result{};
}

}  // namespace kestrine
