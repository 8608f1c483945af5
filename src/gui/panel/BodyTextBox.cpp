/*
 * Shows Markdown in a box and replaces the text widget whenever the body style changes, because
 * the widget is given its font and colour when it is made.
 */
#include "gui/panel/BodyTextBox.h"

#include <QVBoxLayout>

#include "core/prefs/BodyStyleSettings.h"
#include "gui/content/MarkdownText.h"
#include "gui/style/Theme.h"

namespace kestrine {

BodyTextBox::BodyTextBox(std::string markdown, TextStyle style, qreal radius, int padding,
                         BodyStyleSettings& bodyStyle, QWidget* parent)
    : RoundedBox(radius, parent), markdown_(std::move(markdown)), style_(style), bodyStyle_(bodyStyle) {
    BodyStyleSettings* settings = &bodyStyle_;
    setFill([settings] { return Theme::bodyBackgroundColor(*settings); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    subscription_ = bodyStyle_.subscribe([this] { rebuild(); });
    rebuild();
}

BodyTextBox::~BodyTextBox() {
    bodyStyle_.unsubscribe(subscription_);
}

void BodyTextBox::rebuild() {
    // Null on the first call, which delete ignores. Later the old widget leaves the layout as it
    // dies, and a pointer got earlier from text() is no longer valid.
    delete text_;
    text_ =
        new MarkdownText(markdown_, Theme::bodyFont(bodyStyle_, style_), Theme::bodyFontColor(bodyStyle_));
    text_->setObjectName("markdown");
    layout()->addWidget(text_);
    update();
}

}  // namespace kestrine
