#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/PermissionBehavior.h"
#include "core/panel/FooterFocus.h"
#include "core/panel/PanelKey.h"
#include "core/panel/ToolInputRules.h"
#include "core/transcript/TranscriptRecords.h"
#include "core/util/Clock.h"

namespace kestrine {

class PendingRequest;

// The decision buttons of a permission request, each answering with the behaviour of its name.
enum class ActionButton { allow, allowAlways, deny };

// What the request detail does in answer to a key or a click.
enum class DetailCommand { none, answerAllow, answerAllowAlways, answerDeny, focusTerminalThenDeny };

// The keyboard state of one request's detail: which decision button Return confirms (Allow at
// first), or which footer button it activates. Left and Right walk the buttons without wrapping;
// Down moves into the footer and Up back to Allow. A fresh state is made for every request shown.
class RequestDetailState {
public:
    static constexpr int kTimeoutSeconds = 300;

    explicit RequestDetailState(const PendingRequest& request);

    const std::vector<ActionButton>& ring() const { return ring_; }
    const std::optional<ActionButton>& focused() const { return focused_; }
    const std::optional<FooterButton>& footerFocused() const { return footerFocused_; }
    // The focused decision button is drawn highlighted only while the footer has no focus.
    bool isHighlighted(ActionButton button) const { return focused_ == button && !footerFocused_; }

    struct KeyOutcome {
        bool consumed = false;
        DetailCommand command = DetailCommand::none;
    };
    KeyOutcome handleKey(PanelKey key);
    DetailCommand confirm() const;
    DetailCommand activateFooter() const;
    // A click on a decision button focuses it and confirms it.
    DetailCommand click(ActionButton button);

    static std::vector<ActionButton> ringFor(bool hasSuggestions);
    static std::string label(ActionButton button);
    static std::string symbol(ActionButton button);
    static PermissionBehavior behavior(ActionButton button);

    // The two tools that get their own form instead of the decision bar.
    static bool isQuestion(const std::string& toolName) { return toolName == "AskUserQuestion"; }
    static bool isPlan(const std::string& toolName) { return toolName == "ExitPlanMode"; }
    static bool showsDecisionBar(const std::string& toolName) {
        return !isQuestion(toolName) && !isPlan(toolName);
    }

    static std::string permissionDescription(const std::string& toolName);
    static std::string toolLabel(const std::string& toolName);

    // Seconds left of the five minutes, never below zero; whole seconds elapsed, fraction dropped.
    static int remainingSeconds(TimePoint createdAt, TimePoint now);
    // "5:00", "0:59", ...
    static std::string countdownText(int remainingSeconds);
    // The last minute is drawn in red.
    static bool countdownIsUrgent(int remainingSeconds) { return remainingSeconds <= 59; }

    // The questions of an AskUserQuestion call's input; absent when there are none.
    static std::optional<std::vector<ParsedQuestion>> parseQuestions(const ToolInput& toolInput);

private:
    std::vector<ActionButton> ring_;
    std::optional<ActionButton> focused_;
    std::optional<FooterButton> footerFocused_;
};

}  // namespace kestrine
