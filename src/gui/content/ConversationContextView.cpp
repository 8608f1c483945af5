/*
 * Shows a clickable header with a chevron, a title and a message count above a list of bubbles
 * that folds away. A show event that does not come from the window system reads the messages anew,
 * puts the fold back to its starting state and rebuilds the bubbles, while a click only flips the
 * fold. Both paths end in the same refresh step, which brings the chevron, the count and the
 * list's visibility in line with the stored messages and the fold flag.
 */
#include "gui/content/ConversationContextView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/transcript/TranscriptParser.h"
#include "gui/content/MessageBubble.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"

namespace kestrine {
namespace {

// A plain button whose face is the row of labels laid out inside it.
class HeaderButton : public QAbstractButton {
public:
    explicit HeaderButton(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The vertical size policy is fixed, so this hint, taken from the labels, sets the header's
    // height.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    // QAbstractButton leaves painting pure virtual; the labels inside draw themselves, so nothing
    // is left to draw here.
    void paintEvent(QPaintEvent*) override {}
};

std::vector<TranscriptMessage> readTranscript(const std::string& path, int count) {
    return TranscriptParser::parseLastMessages(path, count);
}

}  // namespace

ConversationContextView::ConversationContextView(std::string transcriptPath, bool startExpanded,
                                                 QWidget* parent)
    : ConversationContextView(std::move(transcriptPath), startExpanded, readTranscript, parent) {}

ConversationContextView::ConversationContextView(std::string transcriptPath, bool startExpanded,
                                                 MessageLoader loader, QWidget* parent)
    : QWidget(parent),
      transcriptPath_(std::move(transcriptPath)),
      startExpanded_(startExpanded),
      loader_(std::move(loader)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->setAlignment(Qt::AlignTop);

    header_ = new HeaderButton;
    header_->setObjectName("header");
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* title =
        new StyledLabel("Conversation Context", TextStyle::caption, QFont::DemiBold, NamedColor::secondary);
    title->setObjectName("title");
    count_ = new StyledLabel(QString(), TextStyle::caption2, QFont::Normal, NamedColor::tertiary);
    count_->setObjectName("count");
    row->addWidget(title);
    row->addWidget(count_);
    row->addStretch(1);
    for (QWidget* label : {static_cast<QWidget*>(title), static_cast<QWidget*>(count_)}) {
        // Mouse events pass through the labels to the button, so the entire row reacts to a click.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    column->addWidget(header_);
    connect(header_, &QAbstractButton::clicked, this, [this] { toggle(); });

    list_ = new QWidget;
    list_->setObjectName("messages");
    auto* bubbles = new QVBoxLayout(list_);
    bubbles->setContentsMargins(0, 4, 0, 4);
    bubbles->setSpacing(8);
    list_->hide();
    column->addWidget(list_);
    // Nothing is loaded yet: until the first show the header reads "(0 messages)" and the list
    // stays folded.
    refresh();
}

void ConversationContextView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window coming back from being minimised is no new appearance of the view.
    if (!event->spontaneous())
        load();
}

void ConversationContextView::load() {
    // Calling an empty std::function would throw, so a missing loader counts as no messages.
    messages_ = loader_ ? loader_(transcriptPath_, kMessageCount) : std::vector<TranscriptMessage>{};
    // A fold changed by a click is not remembered once the view is hidden and shown again.
    isExpanded_ = startExpanded_;
    QLayout* bubbles = list_->layout();
    // A layout item does not own its widget, so both are deleted, the widget first because it is
    // reached through the item.
    while (QLayoutItem* item = bubbles->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const TranscriptMessage& message : messages_)
        bubbles->addWidget(new MessageBubble(message));
    refresh();
}

void ConversationContextView::toggle() {
    isExpanded_ = !isExpanded_;
    refresh();
}

void ConversationContextView::refresh() {
    // The chevron is the first item of the header row; it is replaced rather than re-glyphed so
    // that it always shows the symbol it names.
    auto* row = static_cast<QHBoxLayout*>(header_->layout());
    // Deleting the label also takes it out of the row. On the first call the pointer is null and
    // this does nothing.
    delete chevron_;
    chevron_ = new SymbolLabel(isExpanded_ ? "chevron.down" : "chevron.right", TextStyle::caption2,
                               NamedColor::secondary);
    chevron_->setObjectName("chevron");
    chevron_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->insertWidget(0, chevron_);
    // The word stays plural for every count: "(1 messages)".
    count_->setText(QString("(%1 messages)").arg(messages_.size()));
    list_->setVisible(isExpanded_);
}

}  // namespace kestrine
