// A hook body as Claude Code (or anyone who can reach the port) posts it: decoded, then shown and
// answered the ways the app does.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "core/models/HookInput.h"
#include "core/models/HookResponse.h"
#include "core/util/Utf8.h"

using namespace kestrine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body = fuzz::text(data, size);
    // What the routes log of every body.
    fuzz::require(Utf8::isValid(Utf8::sanitized(body)), "a sanitized body is valid UTF-8");

    std::string error;
    const auto input = HookInput::decode(body, &error);
    if (!input) {
        fuzz::require(!error.empty(), "a refused body says why");
        return 0;
    }
    if (input->toolInput) {
        for (const auto& [key, value] : *input->toolInput)
            value.description();
    }
    const HookResponse always = HookResponse::permissionDecisionAlways(input->permissionSuggestions,
                                                                       input->toolName.value_or("Unknown"));
    fuzz::require(nlohmann::json::accept(always.json), "the answer for allow-always is JSON");
    if (input->message) {
        const HookResponse denial = HookResponse::permissionDenial(*input->message);
        fuzz::require(nlohmann::json::accept(denial.json), "a denial with a message is JSON");
    }
    return 0;
}
