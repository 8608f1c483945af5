#pragma once

#include <QColor>
#include <QFont>
#include <optional>
#include <string>

#include "gui/style/ThemedView.h"

namespace kestrine {

// The one view for text the agent wrote: parsed into blocks and inline runs and drawn top to bottom.
// Consecutive headings, paragraphs and list items are drawn as the paragraphs of one selectable
// text, so a long plan is one document rather than a widget per line, and a selection runs across
// them; code blocks, tables and dividers stand between those texts as views of their own.
// `textColor`, when given, colours inline text only; code blocks and table cells keep the default
// text colour and the list bullet stays secondary. The view keeps no state of its own: it is rebuilt
// from its content whenever the appearance changes.
class MarkdownText : public ThemedView {
    Q_OBJECT

public:
    MarkdownText(std::string content, QFont font, std::optional<QColor> textColor = std::nullopt,
                 QWidget* parent = nullptr);

    const std::string& content() const { return content_; }

private:
    void rebuild() override;
    QWidget* codeBlockView(const std::string& code);
    QWidget* tableView(const std::string& text);

    std::string content_;
    QFont font_;
    std::optional<QColor> textColor_;
};

}  // namespace kestrine
