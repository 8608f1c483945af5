/*
 * Turns a tool call's input into a column of labelled boxes. The constructor makes the column and
 * rebuild fills it, one block per key, with codeBox or proseBox making the box for the value.
 * Fonts and the prose colour are handed over when a box is made, so a change of body style is met
 * by building the blocks again from the stored toolInput_.
 */
#include "gui/content/ToolInputView.h"

#include <QVBoxLayout>

#include "core/panel/RevealedText.h"
#include "gui/content/CappedScrollArea.h"
#include "gui/content/MarkdownText.h"
#include "gui/content/SelectableText.h"
#include "gui/style/RoundedBox.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

constexpr qreal kCornerRadius = 6;

}  // namespace

ToolInputView::ToolInputView(ToolInput toolInput, BodyStyleSettings& bodyStyle, QWidget* parent)
    : ThemedView(parent), toolInput_(std::move(toolInput)), bodyStyle_(bodyStyle) {
    // The column must be installed before rebuild runs, since rebuild finds it through layout().
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignTop);
    subscription_ = bodyStyle_.subscribe([this] { rebuildNow(); });
    rebuild();
}

ToolInputView::~ToolInputView() {
    // The callback captures this view, so it has to go before the view does.
    bodyStyle_.unsubscribe(subscription_);
}

void ToolInputView::rebuild() {
    QLayout* column = layout();
    // takeAt gives the item up to the caller, and the item does not own its widget: both are
    // deleted here, the widget first because it is reached through the item. A block takes its
    // labels and boxes along as its children.
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* header = new StyledLabel("Tool Input", TextStyle::caption, QFont::DemiBold, NamedColor::secondary);
    header->setObjectName("header");
    column->addWidget(header);

    for (const std::string& key : ToolInputRules::orderedKeys(toolInput_)) {
        auto* block = new QWidget;
        block->setObjectName("entry");
        // The property keeps the key as it came; the label below shows it revealed.
        block->setProperty("key", QString::fromStdString(key));
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        auto* keyLabel = new StyledLabel(QString::fromStdString(RevealedText::reveal(key)),
                                         TextStyle::caption, QFont::Medium, NamedColor::secondary);
        keyLabel->setObjectName("key");
        lines->addWidget(keyLabel);
        const std::string value = toolInput_.at(key).description();
        // Code is what will run or be written: hidden direction and zero-width characters are shown.
        lines->addWidget(ToolInputRules::looksLikeCode(key, toolInput_)
                             ? codeBox(QString::fromStdString(RevealedText::reveal(value)))
                             : proseBox(value));
        column->addWidget(block);
    }
}

QWidget* ToolInputView::codeBox(const QString& value) {
    auto* box = new RoundedBox(kCornerRadius);
    box->setObjectName("codeBox");
    // A function rather than a colour: the settings are read when the box asks for its fill.
    box->setFill([this] { return Theme::bodyBackgroundColor(bodyStyle_); });
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new SelectableText;
    text->setObjectName("code");
    text->setPadding(QMargins(10, 10, 10, 10));
    text->setMaxHeight(kCodeMaxHeight);
    // A chosen body font applies to code as well; the chosen colour does not.
    QTextCharFormat format;
    format.setFont(bodyStyle_.fontName() ? Theme::bodyFont(bodyStyle_, TextStyle::body)
                                         : Theme::monospacedFont(TextStyle::body));
    text->appendText(value, format);
    layout->addWidget(text);
    return box;
}

QWidget* ToolInputView::proseBox(const std::string& value) {
    auto* box = new RoundedBox(kCornerRadius);
    box->setObjectName("proseBox");
    box->setFill([this] { return Theme::bodyBackgroundColor(bodyStyle_); });
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* markdown = new MarkdownText(value, Theme::bodyFont(bodyStyle_, TextStyle::body),
                                      Theme::bodyFontColor(bodyStyle_));
    markdown->setContentsMargins(8, 8, 8, 8);
    // The cap sits on a scroll area round the text, where codeBox sets it on the text widget
    // itself.
    layout->addWidget(new CappedScrollArea(markdown, kProseMaxHeight));
    return box;
}

}  // namespace kestrine
