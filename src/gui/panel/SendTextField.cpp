/*
 * Collects a typed reply and passes it, trimmed, to a callback. Every edit runs textChanged(),
 * which sets the Send button, the notice and the height from the current text. Return goes through
 * the event filter, which asks the guard first if there is one, and then reaches send(), as the
 * button does. The guard exists only for fields made with a prompt folder, and the notice widgets
 * exist only together with it.
 */
#include "gui/panel/SendTextField.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

#include "core/panel/ReplyText.h"
#include "gui/content/SelectableText.h"
#include "gui/style/OrangeProminentButtonStyle.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {

SendTextField::SendTextField(const QString& placeholder, std::function<void(const std::string&)> onSend,
                             std::optional<std::string> promptCwd, QWidget* parent)
    : QWidget(parent), onSend_(std::move(onSend)) {
    // An empty folder still counts as given and creates the guard; only an absent one leaves the
    // field without it.
    if (promptCwd)
        guard_.emplace(std::move(*promptCwd));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    editor_ = new QPlainTextEdit;
    editor_->setObjectName("field");
    editor_->setPlaceholderText(placeholder);
    editor_->setFont(Theme::font(TextStyle::body));
    // Tab moves the focus on and is not typed into the reply.
    editor_->setTabChangesFocus(true);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->installEventFilter(this);
    row->addWidget(editor_, 1);
    send_ = new QPushButton("Send");
    send_->setObjectName("sendButton");
    OrangeProminentButtonStyle::apply(send_);
    row->addWidget(send_, 0, Qt::AlignBottom);
    column->addLayout(row);
    // Must be built before the textChanged() call below, because refreshNotice() uses the notice
    // widgets whenever there is a guard.
    if (guard_)
        column->addWidget(promptNotice());
    connect(send_, &QPushButton::clicked, this, [this] { send(); });
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] { textChanged(); });
    // Gives the empty field its first state: height and Send button are otherwise set only by an
    // edit.
    textChanged();
}

QWidget* SendTextField::promptNotice() {
    notice_ = new QWidget;
    notice_->setObjectName("promptNotice");
    auto* line = new QHBoxLayout(notice_);
    line->setContentsMargins(2, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new SymbolLabel("exclamationmark.triangle.fill", TextStyle::caption, NamedColor::orange),
                    0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The folder and the command are outside text: plain text with its hidden characters revealed,
    // wrapped anywhere so that a long folder shows whole without widening the panel.
    noticeWhat_ = new SelectableText;
    noticeWhat_->setObjectName("promptNoticeWhat");
    texts->addWidget(noticeWhat_);
    noticeHow_ = new StyledLabel(QString(), TextStyle::caption, QFont::Normal, NamedColor::secondary);
    noticeHow_->setObjectName("promptNoticeHow");
    texts->addWidget(noticeHow_);
    line->addLayout(texts, 1);
    notice_->hide();
    return notice_;
}

void SendTextField::send() {
    const std::string text = ReplyText::trimmed(editor_->toPlainText().toStdString());
    // A reply that trims to nothing leaves the editor and the guard as they were.
    if (text.empty())
        return;
    if (guard_)
        guard_->sent();
    // Sending may replace the detail that holds this field.
    auto onSend = onSend_;
    // Cleared before the callback runs, since the field may not exist afterwards. Clearing also
    // triggers textChanged(), which updates the button, the notice and the height for the empty
    // text.
    editor_->clear();
    if (onSend)
        onSend(text);
}

void SendTextField::refreshNotice() {
    if (!guard_)
        return;
    // The guard gets the text untrimmed, exactly as the event filter passes it.
    const auto notice = guard_->notice(editor_->toPlainText().toStdString());
    notice_->setVisible(notice.has_value());
    if (!notice)
        return;
    QTextCharFormat format;
    format.setFont(Theme::font(TextStyle::caption, QFont::DemiBold));
    format.setForeground(Theme::color(NamedColor::orange));
    // appendText() adds to what is there, so the previous notice has to go first.
    noticeWhat_->clear();
    noticeWhat_->appendText(QString::fromStdString(notice->what), format);
    noticeHow_->setText(QString::fromStdString(notice->how));
}

void SendTextField::textChanged() {
    send_->setEnabled(ReplyText::canSend(editor_->toPlainText().toStdString()));
    refreshNotice();
    // One to five lines high, then it scrolls.
    const QFontMetrics metrics(editor_->font());
    int lines = 0;
    // Counts rows as displayed, not paragraphs: three paragraphs of which one wraps onto a second
    // row make 4. A block without a layout, or with no rows laid out yet, counts as one.
    for (QTextBlock block = editor_->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // The scroll bar only appears once the field has stopped growing.
    editor_->setVerticalScrollBarPolicy(lines > 5 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Clamped only after the scroll bar has been decided, as the real count is needed there: 7
    // rows turn scrolling on and then become 5 for the height.
    lines = std::clamp(lines, 1, 5);
    const QMargins margins = editor_->contentsMargins();
    const int frame =
        margins.top() + margins.bottom() + static_cast<int>(2 * editor_->document()->documentMargin()) + 2;
    // With a line spacing of 17, margins of 1 and 1 and a document margin of 4, the frame is 1 + 1
    // + 8 + 2 = 12, so three rows give 3 * 17 + 12 = 63 pixels.
    editor_->setFixedHeight(lines * metrics.lineSpacing() + frame);
}

bool SendTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // With Shift held the key goes on to the editor, which inserts the line break.
        if (isReturn && !(key->modifiers() & Qt::ShiftModifier)) {
            // A refused Return is swallowed, so it neither sends nor breaks the line. The text
            // stays, the notice is brought up to date, and the next Return asks the guard again.
            if (guard_ && !guard_->returnSends(editor_->toPlainText().toStdString())) {
                refreshNotice();
                return true;
            }
            send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrine
