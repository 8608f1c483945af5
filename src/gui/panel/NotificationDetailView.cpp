/*
 * Builds the page for one notification and keeps it in step with two things that change under it:
 * the progress of an answer, reported through a PanelActions subscription, and the session's
 * transcript, checked by refresh(). The constructor lays out the title, message, answer areas and
 * footer from a NotificationDetailContent computed from the entry. Answers leave through send() or
 * answerPicker(), and showDelivery() then enables or disables the answer widgets. The footer leads
 * to dismiss(), which hands control back through the callback given at construction.
 */
#include "gui/panel/NotificationDetailView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/panel/NotificationDetailContent.h"
#include "core/panel/PanelActions.h"
#include "core/panel/TimeAgoFormatter.h"
#include "core/store/RequestStore.h"
#include "gui/content/ConversationContextView.h"
#include "gui/panel/BodyTextBox.h"
#include "gui/panel/DetailFooterView.h"
#include "gui/panel/DetailScrollArea.h"
#include "gui/panel/FollowUpActionView.h"
#include "gui/panel/QuestionOptionsView.h"
#include "gui/panel/RenameableTitleView.h"
#include "gui/panel/TextInputView.h"
#include "gui/style/DividerLine.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {

NotificationDetailView::NotificationDetailView(NotificationEntry entry, PanelActions& actions,
                                               BodyStyleSettings& bodyStyle, std::function<void()> onDone,
                                               QWidget* parent)
    : QWidget(parent),
      entry_(std::move(entry)),
      actions_(actions),
      bodyStyle_(bodyStyle),
      onDone_(std::move(onDone)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* body = new QWidget;
    lines_ = new QVBoxLayout(body);
    QVBoxLayout* lines = lines_;
    lines->setContentsMargins(16, 16, 16, 16);
    lines->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    // An icon colour that names no theme colour falls back to the secondary one.
    const NamedColor tint = Theme::namedColor(entry_.meta().iconColor).value_or(NamedColor::secondary);
    header->addWidget(new SymbolLabel(entry_.meta().icon, TextStyle::title2, tint), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new RenameableTitleView(actions_.store(), entry_.sessionId, entry_.cwd));
    auto* subtitle =
        new StyledLabel(QString::fromStdString(NotificationDetailContent::subtitleTitle(entry_) + " · " +
                                               TimeAgoFormatter::format(entry_.createdAt)),
                        TextStyle::caption, QFont::Normal, NamedColor::secondary);
    subtitle->setObjectName("subtitle");
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    lines->addLayout(header);
    lines->addWidget(new DividerLine(Qt::Horizontal));

    if (!entry_.message.empty())
        lines->addWidget(new BodyTextBox(entry_.message, TextStyle::title3, 8, 10, bodyStyle_));

    // Only the stamp matters here, so the result is dropped. It has to be taken before the content
    // is computed: a question written in between then still counts as a change at the next
    // refresh().
    transcriptChanged();
    const NotificationDetailContent content = NotificationDetailContent::of(entry_);
    if (content.showsFollowUp) {
        followUp_ = new FollowUpActionView([this](const std::string& text) { send(text); }, entry_.cwd);
        lines->addWidget(followUp_);
    }
    if (content.showsConversation)
        lines->addWidget(new ConversationContextView(entry_.transcriptPath, true));
    // May be null when the content asks for no reply; reply_ and followUp_ are both kept so that
    // showDelivery() can switch them off.
    reply_ = replyView(content);
    if (reply_)
        lines->addWidget(reply_);
    deliveryLine_ = new StyledLabel(QString(), TextStyle::caption, QFont::Normal, NamedColor::secondary);
    deliveryLine_->setObjectName("deliveryLine");
    lines->addWidget(deliveryLine_);
    lines->addStretch(1);
    // The footer is added to the outer column, not to the scrolled body, so its buttons stay in
    // view however long the message is.
    column->addWidget(new DetailScrollArea(body), 1);

    PanelActions* panelActions = &actions_;
    const std::string sessionId = entry_.sessionId, cwd = entry_.cwd, transcriptPath = entry_.transcriptPath;
    // Both footer callbacks can end in dismiss(): the first calls it directly, the second passes
    // it to openInTerminal() as the continuation.
    footer_ = new DetailFooterView([this] { dismiss(); },
                                   [this, panelActions, sessionId, cwd, transcriptPath] {
                                       panelActions->openInTerminal(sessionId, cwd, transcriptPath,
                                                                    [this] { dismiss(); });
                                   },
                                   true);
    column->addWidget(footer_);

    deliverySubscription_ = actions_.subscribe([this] { showDelivery(); });
    // Called once by hand because an answer to this entry may already be on its way when the view
    // is built.
    showDelivery();
}

NotificationDetailView::~NotificationDetailView() {
    // The subscribed callback captures this view, so it must be gone before the members are.
    actions_.unsubscribe(deliverySubscription_);
}

void NotificationDetailView::showDelivery() {
    const auto delivery = actions_.deliveryOf(entry_.id);
    // Without a delivery this comparison is false, so the answer widgets are enabled both before
    // any answer and after a failed one.
    const bool sending = delivery == PanelActions::Delivery::sending;
    for (QWidget* answer : {reply_, followUp_}) {
        if (answer)
            answer->setEnabled(!sending);
    }
    deliveryLine_->setVisible(delivery.has_value());
    if (!delivery)
        return;
    deliveryLine_->setText(sending ? "Sending\u2026" : "Could not reach the terminal");
    deliveryLine_->setNamedColor(sending ? NamedColor::secondary : NamedColor::red);
}

// The returned widget has no parent yet: the caller has to put it into the layout, which then owns
// it through the parent widget.
QWidget* NotificationDetailView::replyView(const NotificationDetailContent& content) {
    const auto send = [this](const std::string& text) { this->send(text); };
    switch (content.reply) {
        case NotificationDetailContent::Reply::questions:
        case NotificationDetailContent::Reply::numberedOptions: {
            // The fields are onSend, onDismiss, onAnswers and onSteps. With onAnswers left empty,
            // QuestionOptionsView uses onSteps if it is set and falls back to onSend otherwise.
            QuestionOptionsView::Callbacks callbacks{send, [this] { dismiss(); }, {}, {}};
            // Open questions are on the agent's screen as its own picker, which takes keys; numbered
            // options close a message, and the reply is a message of its own.
            if (content.reply == NotificationDetailContent::Reply::questions)
                callbacks.onSteps = [this](const std::vector<TerminalStep>& steps) { answerPicker(steps); };
            questions_ = new QuestionOptionsView(content.questions, std::move(callbacks), entry_.sessionId,
                                                 entry_.cwd, entry_.transcriptPath, actions_, bodyStyle_);
            return questions_;
        }
        case NotificationDetailContent::Reply::textInput:
            return new TextInputView(entry_, send, bodyStyle_);
        case NotificationDetailContent::Reply::none:
            break;
    }
    return nullptr;
}

bool NotificationDetailView::transcriptChanged() {
    // Taken before the transcript is read: what is written meanwhile is read once more next time.
    std::error_code error;
    const auto size = std::filesystem::file_size(entry_.transcriptPath, error);
    const auto time = error ? std::filesystem::file_time_type{}
                            : std::filesystem::last_write_time(entry_.transcriptPath, error);
    // A file that cannot be read gives size 0 and a fixed time, so two failed looks in a row
    // compare equal and cause no new reading. A transcript that grows from 4096 to 5000 bytes
    // gives true once, then false until it changes again.
    const TranscriptStamp now{error ? 0 : size, time};
    const bool changed = now != transcriptStamp_;
    transcriptStamp_ = now;
    return changed;
}

void NotificationDetailView::refresh() {
    // The panel refreshes on every change of the store; a transcript that has not grown since is not
    // read again.
    if (!transcriptChanged())
        return;
    const NotificationDetailContent content = NotificationDetailContent::of(entry_);
    // A transcript that changed without offering questions leaves the page, including text being
    // typed, as it is.
    if (content.questions.empty())
        return;
    // An existing form is refilled in place, so its position in the layout and the questions_
    // pointer stay valid.
    if (questions_)
        return questions_->setQuestions(content.questions);
    // The notification can come before the agent's question reaches its transcript: the reply field
    // gives way to the question as soon as it can be read.
    QWidget* offered = replyView(content);
    // replaceWidget() hands the old layout item to the caller and leaves the old widget alive,
    // hence the separate deletes for item and widget.
    delete lines_->replaceWidget(reply_, offered);
    delete reply_;
    reply_ = offered;
    // The new widget starts out enabled; this disables it again if an answer is still being sent.
    showDelivery();
}

// Keys go to the footer alone; the question form and the reply field get none from here.
bool NotificationDetailView::handleKey(PanelKey key) {
    return footer_->handleKey(key);
}

void NotificationDetailView::answerPicker(const std::vector<TerminalStep>& steps) {
    // The entry leaves the list, which replaces this view, once the terminal took the answer.
    actions_.answerPicker(entry_, steps);
}

void NotificationDetailView::send(const std::string& text) {
    actions_.sendReply(entry_, text);
}

void NotificationDetailView::dismiss() {
    // Copied to the stack first: dismissing the entry can take this view away, so no member may be
    // touched after the next call.
    const auto onDone = onDone_;
    actions_.dismiss(entry_);
    if (onDone)
        onDone();
}

}  // namespace kestrine
