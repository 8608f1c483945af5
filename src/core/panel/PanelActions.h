#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/NotificationEntry.h"
#include "core/models/PermissionBehavior.h"
#include "core/panel/QuestionForm.h"
#include "core/panel/RequestDetailState.h"
#include "core/terminal/AgentTerminal.h"
#include "core/terminal/TerminalStep.h"
#include "core/terminal/TerminalTarget.h"
#include "core/util/MainQueue.h"
#include "core/util/ObserverList.h"

namespace kestrine {

class PendingRequest;
class RequestStore;

// Everything the panel does to the outside world when the user answers: the decision that goes back
// to the waiting hook, the store's lists, text typed into the agent's terminal, and bringing the
// panel back to the front. The views only say which of these the user chose. The terminal answers
// later (it may hang for seconds): a notification stays on the list, not answerable again, until its
// terminal took the answer, and stays there with the failure when it did not.
class PanelActions {
public:
    static constexpr std::chrono::milliseconds kActivationDelay{300};

    // How the answer to a notification is going, while it is not yet off the list.
    enum class Delivery { sending, failed };

    PanelActions(RequestStore& store, MainQueue& mainQueue, std::function<void()> activateApplication,
                 AgentTerminal& terminal);

    RequestStore& store() { return store_; }

    // Sends the decision and takes the request off the list.
    void answer(const std::shared_ptr<PendingRequest>& request, PermissionBehavior behavior);
    void perform(const std::shared_ptr<PendingRequest>& request, DetailCommand command);
    // Allows the question tool with the user's answers in its input: Claude Code hands them to the
    // agent and shows no picker of its own, so nothing is typed and no terminal is needed.
    void answerQuestions(const std::shared_ptr<PendingRequest>& request,
                         const std::map<std::string, std::string>& answers);

    // Presses the keys that select the user's choice in the agent's own plan prompt, which is on
    // screen while the hook waits, and `answerDelay` after the terminal had them allows the plan: an
    // allow that came first would close the prompt (older Claude Code) and the keys would land in the
    // chat.
    void choosePlan(const std::shared_ptr<PendingRequest>& request, const std::vector<std::string>& keys,
                    std::chrono::milliseconds answerDelay);
    // Feedback on a plan goes back with the refusal, so the agent stays in plan mode and reads it.
    void sendPlanFeedback(const std::shared_ptr<PendingRequest>& request, const std::string& feedback);

    // Answers the agent's question picker, on its screen while the notification waits, with the key
    // presses and text of the user's choices, and takes the notification off the list once the
    // terminal took them. Nothing is sent while an answer to the same notification is on its way.
    void answerPicker(const NotificationEntry& entry, const std::vector<TerminalStep>& steps);
    // Types the reply into the session's terminal, the same way.
    void sendReply(const NotificationEntry& entry, const std::string& text);
    void dismiss(const NotificationEntry& entry);

    // Where the answer to notification `id` stands; nothing when none was given or it arrived.
    std::optional<Delivery> deliveryOf(const std::string& id) const;
    // `observer` hears each change of a delivery; main thread only.
    int subscribe(std::function<void()> observer) { return deliveryObservers_.add(std::move(observer)); }
    void unsubscribe(int token) { deliveryObservers_.remove(token); }

    // A free-text answer in the question form: the option number at once and the text after the
    // typing delay, then `onDismiss`; or, with no option to pick first, the text through `onSend`.
    void sendFreeText(const QuestionForm::FreeTextAnswer& answer, const std::string& sessionId,
                      const std::string& cwd, const std::string& transcriptPath,
                      const std::function<void(const std::string&)>& onSend,
                      const std::function<void()>& onDismiss);

    // "Open in Terminal" of a footer: brings the agent's terminal to the front, then `then`.
    void openInTerminal(const std::string& sessionId, const std::string& cwd,
                        const std::string& transcriptPath, const std::function<void()>& then);

    // The session's agent as the terminal sees it, with where its latest hook connection said it runs.
    // Asked when an answer leaves, so a session that moved to another terminal is found there.
    TerminalTarget targetOf(const std::string& sessionId, const std::string& cwd,
                            const std::string& transcriptPath) const;

private:
    // Sends an answer to `entry` through `send`, which hands its outcome to the function it is given.
    void deliver(const NotificationEntry& entry, const std::function<void(AgentTerminal::Done)>& send);
    void delivered(const std::string& id, bool taken);
    void setDelivery(const std::string& id, std::optional<Delivery> delivery);

    RequestStore& store_;
    MainQueue& mainQueue_;
    std::function<void()> activateApplication_;
    AgentTerminal& terminal_;
    std::map<std::string, Delivery> deliveries_;
    ObserverList<> deliveryObservers_;
    // What the terminal's outcomes hold, so that one arriving after these actions are gone is dropped.
    std::shared_ptr<PanelActions*> self_ = std::make_shared<PanelActions*>(this);
};

}  // namespace kestrine
