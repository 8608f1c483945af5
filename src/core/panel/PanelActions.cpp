#include "core/panel/PanelActions.h"

#include "core/models/PendingRequest.h"
#include "core/store/RequestStore.h"

namespace kestrine {

PanelActions::PanelActions(RequestStore& store, MainQueue& mainQueue,
                           std::function<void()> activateApplication, AgentTerminal& terminal)
    : store_(store),
      mainQueue_(mainQueue),
      activateApplication_(std::move(activateApplication)),
      terminal_(terminal) {}

void PanelActions::answer(const std::shared_ptr<PendingRequest>& request, PermissionBehavior behavior) {
    // Keeps the request alive while the store lets go of it.
    const std::shared_ptr<PendingRequest> keep = request;
    keep->respond(behavior);
    store_.removeRequest(keep->id);
}

void PanelActions::perform(const std::shared_ptr<PendingRequest>& request, DetailCommand command) {
    switch (command) {
        case DetailCommand::none:
            return;
        case DetailCommand::answerAllow:
            return answer(request, PermissionBehavior::allow);
        case DetailCommand::answerAllowAlways:
            return answer(request, PermissionBehavior::allowAlways);
        case DetailCommand::answerDeny:
            return answer(request, PermissionBehavior::deny);
        case DetailCommand::focusTerminalThenDeny: {
            const std::shared_ptr<PendingRequest> keep = request;
            openInTerminal(keep->sessionId, keep->cwd, keep->transcriptPath,
                           [this, keep] { answer(keep, PermissionBehavior::deny); });
            return;
        }
    }
}

void PanelActions::answerQuestions(const std::shared_ptr<PendingRequest>& request,
                                   const std::map<std::string, std::string>& answers) {
    nlohmann::json input = nlohmann::json::object();
    for (const auto& [key, value] : request->toolInput)
        input[key] = value.value();
    input["answers"] = answers;
    const std::shared_ptr<PendingRequest> keep = request;
    keep->respondWithInput(input);
    store_.removeRequest(keep->id);
}

void PanelActions::choosePlan(const std::shared_ptr<PendingRequest>& request,
                              const std::vector<std::string>& keys, std::chrono::milliseconds answerDelay) {
    const std::shared_ptr<PendingRequest> keep = request;
    terminal_.sendKeys(keys, targetOf(keep->sessionId, keep->cwd, keep->transcriptPath));
    store_.removeRequest(keep->id);
    // The request stays alive in the task until it has its answer.
    mainQueue_.postAfter(answerDelay, [keep] { keep->respond(PermissionBehavior::allow); });
    const auto activate = activateApplication_;
    mainQueue_.postAfter(kActivationDelay, [activate] {
        if (activate)
            activate();
    });
}

void PanelActions::sendPlanFeedback(const std::shared_ptr<PendingRequest>& request,
                                    const std::string& feedback) {
    const std::shared_ptr<PendingRequest> keep = request;
    keep->respondDenying(feedback);
    store_.removeRequest(keep->id);
}

void PanelActions::sendReply(const NotificationEntry& entry, const std::string& text) {
    const NotificationEntry keep = entry;
    terminal_.sendText(text, targetOf(keep.sessionId, keep.cwd, keep.transcriptPath));
    store_.removeNotification(keep.id);
}

void PanelActions::answerPicker(const NotificationEntry& entry, const std::vector<TerminalStep>& steps) {
    const NotificationEntry keep = entry;
    terminal_.sendSteps(steps, targetOf(keep.sessionId, keep.cwd, keep.transcriptPath), {});
    store_.removeNotification(keep.id);
}

void PanelActions::dismiss(const NotificationEntry& entry) {
    const std::string id = entry.id;
    store_.removeNotification(id);
}

void PanelActions::sendFreeText(const QuestionForm::FreeTextAnswer& answer, const std::string& sessionId,
                                const std::string& cwd, const std::string& transcriptPath,
                                const std::function<void(const std::string&)>& onSend,
                                const std::function<void()>& onDismiss) {
    if (!answer.optionNumber) {
        if (onSend)
            onSend(answer.text);
        return;
    }
    terminal_.sendTextTwoStep(*answer.optionNumber, answer.text, targetOf(sessionId, cwd, transcriptPath),
                              {});
    if (onDismiss)
        onDismiss();
}

void PanelActions::openInTerminal(const std::string& sessionId, const std::string& cwd,
                                  const std::string& transcriptPath, const std::function<void()>& then) {
    terminal_.focusTerminalTab(targetOf(sessionId, cwd, transcriptPath), {});
    if (then)
        then();
}

TerminalTarget PanelActions::targetOf(const std::string& sessionId, const std::string& cwd,
                                      const std::string& transcriptPath) const {
    return {cwd, transcriptPath, store_.agentOf(sessionId)};
}

}  // namespace kestrine
