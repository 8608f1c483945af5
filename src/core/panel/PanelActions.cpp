/*
 * Carries out what the user chose in the panel, through the request's continuation, the store and
 * the agent's terminal. Requests are answered directly and taken off the store's list.
 * Notifications go through deliver, which marks them as sending, and delivered, which later
 * removes them or records a failure. The deliveries_ map holds that state, and observers hear of
 * its changes. Callbacks that can arrive late hold what they need themselves rather than relying
 * on this object being alive.
 */
#include "core/panel/PanelActions.h"

#include <algorithm>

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
    // The hook gets its answer before the store drops the request. A repeated answer is ignored by
    // the request itself, and the removal still runs.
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
            // The callback owns its own reference, so the request lasts until the denial is sent.
            // openInTerminal runs it right after asking for the focus, without waiting for the
            // outcome.
            const std::shared_ptr<PendingRequest> keep = request;
            openInTerminal(keep->sessionId, keep->cwd, keep->transcriptPath,
                           [this, keep] { answer(keep, PermissionBehavior::deny); });
            return;
        }
    }
}

// Rebuilds the tool's input as one JSON object and adds the answers to it. An "answers" key
// already in the input is overwritten, and the other keys go back unchanged.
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

// Three things happen at different times: the request leaves the list at once, the application is
// activated after kActivationDelay, and the allow goes out `answerDelay` after the terminal
// reports back. Between the first and the last, the callbacks' references keep the request alive.
void PanelActions::choosePlan(const std::shared_ptr<PendingRequest>& request,
                              const std::vector<std::string>& keys, std::chrono::milliseconds answerDelay) {
    const std::shared_ptr<PendingRequest> keep = request;
    // The request stays alive in the tasks until it has its answer, whatever the terminal made of the
    // keys: the user chose to go ahead.
    terminal_.sendKeys(keys, targetOf(keep->sessionId, keep->cwd, keep->transcriptPath),
                       [&mainQueue = mainQueue_, keep, answerDelay](bool) {
                           // Captures the queue and the request but not `this`, so the allow is
                           // still sent if these actions are gone by then; the queue must outlive
                           // the callback.
                           mainQueue.postAfter(answerDelay,
                                               [keep] { keep->respond(PermissionBehavior::allow); });
                       });
    store_.removeRequest(keep->id);
    // Copied so that the delayed task does not reach into this object.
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
    const TerminalTarget target = targetOf(entry.sessionId, entry.cwd, entry.transcriptPath);
    // Capturing by reference is sound because deliver calls this function before it returns; only
    // `done` outlives the call.
    deliver(entry, [&](AgentTerminal::Done done) { terminal_.sendText(text, target, std::move(done)); });
}

void PanelActions::answerPicker(const NotificationEntry& entry, const std::vector<TerminalStep>& steps) {
    const TerminalTarget target = targetOf(entry.sessionId, entry.cwd, entry.transcriptPath);
    deliver(entry, [&](AgentTerminal::Done done) { terminal_.sendSteps(steps, target, std::move(done)); });
}

// Common path for replies and picker answers. Only a delivery under way blocks a new one, so after
// a failure the user can try again.
void PanelActions::deliver(const NotificationEntry& entry,
                           const std::function<void(AgentTerminal::Done)>& send) {
    if (deliveryOf(entry.id) == Delivery::sending)
        return;
    const std::string id = entry.id;
    // Must come before send: if the terminal reported its outcome at once, marking afterwards
    // would overwrite that outcome and block the notification for good.
    setDelivery(id, Delivery::sending);
    // self_ is the sole lasting owner of the pointer, so lock fails once these actions are
    // destroyed and the outcome is dropped.
    send([self = std::weak_ptr<PanelActions*>(self_), id](bool taken) {
        if (const auto actions = self.lock())
            (*actions)->delivered(id, taken);
    });
}

// Settles a delivery. If taken, the mark is cleared and the notification removed; if not taken and
// still listed, it is marked failed; if not taken and already dismissed, no mark is left behind.
void PanelActions::delivered(const std::string& id, bool taken) {
    const auto& listed = store_.notifications();
    const bool stillListed =
        std::any_of(listed.begin(), listed.end(), [&](const NotificationEntry& e) { return e.id == id; });
    // A notification dismissed meanwhile has nothing left to show.
    setDelivery(id, taken || !stillListed ? std::nullopt : std::optional(Delivery::failed));
    if (taken)
        store_.removeNotification(id);
}

void PanelActions::dismiss(const NotificationEntry& entry) {
    // Copied first, because `entry` may refer into the list that the removal changes.
    const std::string id = entry.id;
    setDelivery(id, std::nullopt);
    store_.removeNotification(id);
}

std::optional<PanelActions::Delivery> PanelActions::deliveryOf(const std::string& id) const {
    const auto it = deliveries_.find(id);
    return it == deliveries_.end() ? std::nullopt : std::optional(it->second);
}

// The map holds only sending and failed; no delivery means no key. Setting the state it already
// has returns early, so observers hear real changes only.
void PanelActions::setDelivery(const std::string& id, std::optional<Delivery> delivery) {
    if (deliveryOf(id) == delivery)
        return;
    if (delivery)
        deliveries_[id] = *delivery;
    else
        deliveries_.erase(id);
    deliveryObservers_.notify();
}

void PanelActions::sendFreeText(const QuestionForm::FreeTextAnswer& answer, const std::string& sessionId,
                                const std::string& cwd, const std::string& transcriptPath,
                                const std::function<void(const std::string&)>& onSend,
                                const std::function<void()>& onDismiss) {
    // Without an option number the text goes to `onSend` alone: nothing is typed here and
    // `onDismiss` is not called.
    if (!answer.optionNumber) {
        if (onSend)
            onSend(answer.text);
        return;
    }
    terminal_.sendTextTwoStep(*answer.optionNumber, answer.text, targetOf(sessionId, cwd, transcriptPath),
                              {});
    // Runs without waiting for the terminal, whose outcome is not followed here.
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
    return {cwd, transcriptPath, store_.agentOf(sessionId), sessionId};
}

}  // namespace kestrine
