/*
 * Builds the widgets for one transcript message in the constructor and keeps only whether the user
 * wrote it. A row holds the role icon and, beside it, a column with the Markdown text followed by
 * the tool lines. The role picks the icon and the one colour shared by icon and background.
 */
#include "gui/content/MessageBubble.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/panel/ToolIconMapper.h"
#include "gui/content/MarkdownText.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {

// Only the exact role "user" counts as the user; any other string, an empty one too, takes the
// other look.
MessageBubble::MessageBubble(const TranscriptMessage& message, QWidget* parent)
    : RoundedBox(6, parent), isUser_(message.role == "user") {
    const NamedColor roleColor = isUser_ ? NamedColor::blue : NamedColor::purple;
    setFill([roleColor] { return Theme::color(roleColor, 0.08); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    auto* icon = new SymbolLabel(isUser_ ? "person.fill" : "brain", TextStyle::caption, roleColor);
    icon->setObjectName("roleIcon");
    // The fixed width makes the text start at the same place whichever icon is shown.
    icon->setFixedWidth(16);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    // A message made of tool uses alone gets no text widget, so its first tool line starts at the
    // top.
    if (!message.textContent.empty()) {
        auto* text = new MarkdownText(message.textContent, Theme::font(TextStyle::callout));
        text->setObjectName("messageText");
        column->addWidget(text);
    }
    for (const ToolUseEntry& tool : message.toolUses) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        auto* toolIcon =
            new SymbolLabel(ToolIconMapper::icon(tool.name), TextStyle::caption, NamedColor::orange);
        toolIcon->setObjectName("toolIcon");
        line->addWidget(toolIcon, 0, Qt::AlignVCenter);
        auto* name = new StyledLabel(QString::fromStdString(tool.name), TextStyle::callout, QFont::Medium,
                                     NamedColor::orange);
        name->setObjectName("toolName");
        line->addWidget(name, 0, Qt::AlignVCenter);
        line->addStretch(1);
        column->addLayout(line);
    }
    row->addLayout(column, 1);
}

}  // namespace kestrine
