#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <utility>

#include "core/models/NotificationEntry.h"
#include "core/panel/PanelKey.h"
#include "core/terminal/TerminalStep.h"

class QVBoxLayout;

namespace kestrine {

class BodyStyleSettings;
class DetailFooterView;
class NotificationDetailContent;
class PanelActions;
class QuestionOptionsView;
class StyledLabel;

// One notification: its project and type, the message, and what the agent waits for: a reply, a
// choice among its questions or numbered options, or a follow-up after a finished task. Every answer
// is typed into the session's terminal and takes the notification off the list once the terminal
// took it; meanwhile the view says it is sending and takes no other answer, and when no terminal took
// it the view says so and the notification can be answered again.
class NotificationDetailView : public QWidget {
    Q_OBJECT

public:
    // `onDone` runs after the entry was answered or dismissed (the panel then picks the next entry).
    NotificationDetailView(NotificationEntry entry, PanelActions& actions, BodyStyleSettings& bodyStyle,
                           std::function<void()> onDone, QWidget* parent = nullptr);
    ~NotificationDetailView() override;

    const NotificationEntry& entry() const { return entry_; }
    // Reads the transcript again when it has changed: a question written since is offered (in place of
    // the reply field, if that is what shows), marks made so far are dropped.
    void refresh();
    bool handleKey(PanelKey key);

    DetailFooterView* footer() const { return footer_; }
    QuestionOptionsView* questionOptions() const { return questions_; }
    // The line under the answer that says how it is going (hidden while there is nothing to say).
    StyledLabel* deliveryLine() const { return deliveryLine_; }

private:
    // The reply area the content asks for (the question form sets `questions_`), or none.
    QWidget* replyView(const NotificationDetailContent& content);
    // Whether the transcript's size or time differs from when it was last looked at.
    bool transcriptChanged();
    void send(const std::string& text);
    void answerPicker(const std::vector<TerminalStep>& steps);
    void dismiss();
    // Shows where the answer stands and lets the user answer only when none is on its way.
    void showDelivery();

    NotificationEntry entry_;
    PanelActions& actions_;
    BodyStyleSettings& bodyStyle_;
    std::function<void()> onDone_;
    DetailFooterView* footer_;
    QVBoxLayout* lines_;
    QWidget* reply_ = nullptr;
    QuestionOptionsView* questions_ = nullptr;
    QWidget* followUp_ = nullptr;
    StyledLabel* deliveryLine_;
    int deliverySubscription_;
    using TranscriptStamp = std::pair<std::uintmax_t, std::filesystem::file_time_type>;
    TranscriptStamp transcriptStamp_;
};

}  // namespace kestrine
