#include "gui/panel/SendTextField.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <algorithm>

#include "core/panel/ReplyText.h"
#include "gui/style/OrangeProminentButtonStyle.h"
#include "gui/style/Theme.h"

namespace kestrine {

SendTextField::SendTextField(const QString& placeholder, std::function<void(const std::string&)> onSend,
                             QWidget* parent)
    : QWidget(parent), onSend_(std::move(onSend)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    editor_ = new QPlainTextEdit;
    editor_->setObjectName("field");
    editor_->setPlaceholderText(placeholder);
    editor_->setFont(Theme::font(TextStyle::body));
    editor_->setTabChangesFocus(true);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->installEventFilter(this);
    row->addWidget(editor_, 1);
    send_ = new QPushButton("Send");
    send_->setObjectName("sendButton");
    OrangeProminentButtonStyle::apply(send_);
    row->addWidget(send_, 0, Qt::AlignBottom);
    connect(send_, &QPushButton::clicked, this, [this] { send(); });
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] { textChanged(); });
    textChanged();
}

void SendTextField::send() {
    const std::string text = ReplyText::trimmed(editor_->toPlainText().toStdString());
    if (text.empty()) return;
    // Sending may replace the detail that holds this field.
    auto onSend = onSend_;
    editor_->clear();
    if (onSend) onSend(text);
}

void SendTextField::textChanged() {
    send_->setEnabled(ReplyText::canSend(editor_->toPlainText().toStdString()));
    // One to five lines high, then it scrolls.
    const QFontMetrics metrics(editor_->font());
    int lines = 0;
    for (QTextBlock block = editor_->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // The scroll bar only appears once the field has stopped growing.
    editor_->setVerticalScrollBarPolicy(lines > 5 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    lines = std::clamp(lines, 1, 5);
    const QMargins margins = editor_->contentsMargins();
    const int frame = margins.top() + margins.bottom() + static_cast<int>(2 * editor_->document()->documentMargin()) + 2;
    editor_->setFixedHeight(lines * metrics.lineSpacing() + frame);
}

bool SendTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (isReturn && !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrine
