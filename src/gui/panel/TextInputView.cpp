/*
 * Stacks the notification's message over a reply field, which receives the send callback and the
 * entry's working directory.
 */
#include "gui/panel/TextInputView.h"

#include <QVBoxLayout>

#include "core/models/NotificationEntry.h"
#include "gui/panel/BodyTextBox.h"
#include "gui/panel/SendTextField.h"

namespace kestrine {

TextInputView::TextInputView(const NotificationEntry& entry, std::function<void(const std::string&)> onSend,
                             BodyStyleSettings& bodyStyle, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // An entry without a message gets no box, so the reply field stands alone instead of under an
    // empty frame.
    if (!entry.message.empty())
        column->addWidget(new BodyTextBox(entry.message, TextStyle::body, 6, 8, bodyStyle));
    column->addWidget(new SendTextField("Type your response...", std::move(onSend), entry.cwd));
}

}  // namespace kestrine
