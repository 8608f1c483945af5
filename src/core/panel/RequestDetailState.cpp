/*
 * Keeps track of which button of a permission request has the focus, turns keys and clicks into
 * commands, and reads questions out of a tool's input. The focus lies on a decision button from
 * ring_ or on a footer button: Down moves it to the footer, and Up or a click brings it back.
 * handleKey() and click() only return the command, taken from confirm() or activateFooter(), and
 * leave carrying it out to the caller. The text, countdown and parsing helpers do not touch the
 * focus.
 */
#include "core/panel/RequestDetailState.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/models/PendingRequest.h"
#include "core/util/Uuid.h"

namespace kestrine {
namespace {

// A missing list and an empty one count alike: neither brings the Always button into the ring.
bool hasSuggestions(const PendingRequest& request) {
    return request.permissionSuggestions && !request.permissionSuggestions->empty();
}

// Null stands for a missing key and for a value that is not a string, which get_ref would throw
// on. Otherwise the pointer leads into `object`, which must outlive it.
const std::string* textMember(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

DetailCommand commandFor(ActionButton button) {
    switch (button) {
        case ActionButton::allow:
            return DetailCommand::answerAllow;
        case ActionButton::allowAlways:
            return DetailCommand::answerAllowAlways;
        case ActionButton::deny:
            return DetailCommand::answerDeny;
    }
    return DetailCommand::none;
}

}  // namespace

RequestDetailState::RequestDetailState(const PendingRequest& request)
    : ring_(ringFor(hasSuggestions(request))) {
    // Return allows this once, as Claude Code's own dialog does. A proposed rule comes with nearly
    // every request (with every Bash command), so granting it is a choice made on purpose: Right or
    // a click on Always.
    if (showsDecisionBar(request.toolName))
        focused_ = ActionButton::allow;
}

// This is the order Left and Right walk. Always comes last, one step to the right of Allow, and
// without suggestions the arrow keys cannot reach it.
std::vector<ActionButton> RequestDetailState::ringFor(bool withSuggestions) {
    std::vector<ActionButton> ring{ActionButton::deny, ActionButton::allow};
    if (withSuggestions)
        ring.push_back(ActionButton::allowAlways);
    return ring;
}

RequestDetailState::KeyOutcome RequestDetailState::handleKey(PanelKey key) {
    // Stops at both ends instead of wrapping: Left from Deny, at position 0, gives -1 and the
    // focus stays. Right from Allow, at 1, gives 2, which is in range only when the ring holds
    // Always.
    const auto step = [this](int by) {
        if (!focused_)
            return;
        const auto it = std::find(ring_.begin(), ring_.end(), *focused_);
        if (it == ring_.end())
            return;
        const auto position = (it - ring_.begin()) + by;
        if (position >= 0 && position < static_cast<long>(ring_.size()))
            focused_ = ring_[position];
    };
    switch (key) {
        case PanelKey::returnKey:
            return {true, footerFocused_ ? activateFooter() : confirm()};
        case PanelKey::left:
            // Footer focus is set outright, not stepped, so pressing Left again changes nothing.
            if (footerFocused_)
                footerFocused_ = FooterButton::dismiss;
            else
                step(-1);
            return {true, DetailCommand::none};
        case PanelKey::right:
            if (footerFocused_)
                footerFocused_ = FooterButton::openInTerminal;
            else
                step(+1);
            return {true, DetailCommand::none};
        case PanelKey::down:
            // Without this test a second Down would pull the focus from openInTerminal back to
            // dismiss.
            if (!footerFocused_) {
                footerFocused_ = FooterButton::dismiss;
                focused_.reset();
            }
            return {true, DetailCommand::none};
        case PanelKey::up:
            // The test keeps Up from moving a focus on Deny to Allow while the footer is not in
            // use. Coming back from the footer lands on Allow whatever was focused before, since
            // Down cleared it, so Always has to be chosen anew.
            if (footerFocused_) {
                footerFocused_.reset();
                focused_ = ActionButton::allow;
            }
            return {true, DetailCommand::none};
        case PanelKey::other:
            break;
    }
    // Return and the arrow keys give true even when the focus stays put, so false marks a key that
    // has no use here.
    return {false, DetailCommand::none};
}

DetailCommand RequestDetailState::confirm() const {
    if (!focused_ || footerFocused_)
        return DetailCommand::none;
    return commandFor(*focused_);
}

DetailCommand RequestDetailState::activateFooter() const {
    if (!footerFocused_)
        return DetailCommand::none;
    // Dismissing is an answer, not a silent close: it gives the same command as the Deny button.
    return *footerFocused_ == FooterButton::openInTerminal ? DetailCommand::focusTerminalThenDeny
                                                           : DetailCommand::answerDeny;
}

DetailCommand RequestDetailState::click(ActionButton button) {
    focused_ = button;
    // Has to come before confirm(), which gives no command while the footer has the focus.
    footerFocused_.reset();
    return confirm();
}

std::string RequestDetailState::label(ActionButton button) {
    switch (button) {
        case ActionButton::allow:
            return "Allow";
        case ActionButton::allowAlways:
            return "Always";
        case ActionButton::deny:
            return "Deny";
    }
    return {};
}

// These are names from Apple's SF Symbols; the filled form sets Always apart from Allow.
std::string RequestDetailState::symbol(ActionButton button) {
    switch (button) {
        case ActionButton::allow:
            return "checkmark.circle";
        case ActionButton::allowAlways:
            return "checkmark.circle.fill";
        case ActionButton::deny:
            return "xmark.circle";
    }
    return {};
}

PermissionBehavior RequestDetailState::behavior(ActionButton button) {
    switch (button) {
        case ActionButton::allow:
            return PermissionBehavior::allow;
        case ActionButton::allowAlways:
            return PermissionBehavior::allowAlways;
        case ActionButton::deny:
            return PermissionBehavior::deny;
    }
    // A value that matches no case denies instead of granting.
    return PermissionBehavior::deny;
}

std::string RequestDetailState::permissionDescription(const std::string& toolName) {
    static const std::pair<const char*, const char*> sentences[] = {
        {"Bash", "Claude wants to run a shell command:"},
        {"Write", "Claude wants to create or overwrite a file:"},
        {"Edit", "Claude wants to edit a file:"},
        {"Read", "Claude wants to read a file:"},
        {"WebFetch", "Claude wants to fetch a URL:"},
        {"WebSearch", "Claude wants to search the web:"},
        {"NotebookEdit", "Claude wants to edit a notebook:"},
    };
    // The names must match exactly, so "bash" gets the general sentence below, as an unlisted tool
    // does.
    for (const auto& [tool, sentence] : sentences)
        if (toolName == tool)
            return sentence;
    return "Claude wants to use " + toolName + ":";
}

std::string RequestDetailState::toolLabel(const std::string& toolName) {
    if (isQuestion(toolName))
        return "Question";
    if (isPlan(toolName))
        return "Plan Review";
    return toolName;
}

int RequestDetailState::remainingSeconds(TimePoint createdAt, TimePoint now) {
    // The cast drops the fraction: 61.5 seconds after creation counts as 61, which leaves 239 of
    // 300. Past the limit the clamp below holds the result at 0.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - createdAt).count();
    const auto remaining = kTimeoutSeconds - elapsed;
    // A creation moment ahead of the clock (the clock was set back) still shows the full five minutes.
    return static_cast<int>(std::clamp<long long>(remaining, 0, kTimeoutSeconds));
}

// Expects a value that is not negative, as remainingSeconds() gives. The seconds are padded to two
// digits, so 65 reads "1:05".
std::string RequestDetailState::countdownText(int remainingSeconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", remainingSeconds / 60, remainingSeconds % 60);
    return text;
}

// A malformed question or option is passed over and the rest are still read, so one bad entry does
// not lose the whole list.
std::optional<std::vector<ParsedQuestion>> RequestDetailState::parseQuestions(const ToolInput& toolInput) {
    const auto all = toolInput.find("questions");
    if (all == toolInput.end() || !all->second.value().is_array())
        return std::nullopt;
    std::vector<ParsedQuestion> questions;
    for (const auto& element : all->second.value()) {
        if (!element.is_object())
            continue;
        const std::string* text = textMember(element, "question");
        if (!text)
            continue;
        ParsedQuestion question;
        // The id is random, so a second parse of the same input gives questions that no id kept
        // from the first will match.
        question.id = Uuid::random();
        question.question = *text;
        if (const std::string* header = textMember(element, "header"))
            question.header = *header;
        // Anything but a JSON true means single-select, including the string "true"; the type is
        // tested first because get<bool>() throws on other types.
        const auto multiSelect = element.find("multiSelect");
        question.multiSelect =
            multiSelect != element.end() && multiSelect->is_boolean() && multiSelect->get<bool>();
        const auto options = element.find("options");
        if (options != element.end() && options->is_array()) {
            // Every element uses up its number, also one that is skipped.
            std::int64_t position = 0;
            for (const auto& entry : *options) {
                ++position;
                if (!entry.is_object())
                    continue;
                QuestionOption option;
                option.id = Uuid::random();
                // The index is the option's place in the input array, counted from 1. If the
                // second of three entries is not an object, the other two get 1 and 3.
                option.index = position;
                const std::string* label = textMember(entry, "label");
                // An option without a usable label is kept under a made-up one, such as "Option
                // 2", so it can still be chosen.
                option.label = label ? *label : "Option " + std::to_string(position);
                if (const std::string* description = textMember(entry, "description"))
                    option.description = *description;
                question.options.push_back(std::move(option));
            }
        }
        // A question whose options are missing or unusable is kept too, with an empty list.
        questions.push_back(std::move(question));
    }
    // An array without one usable question gives the same result as no array at all, so a returned
    // list has at least one entry.
    if (questions.empty())
        return std::nullopt;
    return questions;
}

}  // namespace kestrine
