#pragma once

#include <QColor>
#include <QFont>
#include <optional>
#include <string>
#include <vector>

#include "core/markdown/MarkdownParser.h"
#include "gui/style/ThemedView.h"

namespace kestrine {

class SelectableText;

// The one view for text the agent wrote: parsed into blocks and inline runs and drawn top to bottom.
// `textColor`, when given, colours inline text only; code blocks and table cells keep the default
// text colour and the list bullet stays secondary. The view keeps no state of its own: it is rebuilt
// from its content whenever the appearance changes.
class MarkdownText : public ThemedView {
    Q_OBJECT

public:
    MarkdownText(std::string content, QFont font, std::optional<QColor> textColor = std::nullopt,
                 QWidget* parent = nullptr);

    const std::string& content() const { return content_; }

    // Appends the runs to `text`: bold, italic, code in the monospaced body font and accent colour,
    // everything else in `font` and `textColor`.
    static void appendInline(SelectableText& text, const std::vector<InlineSpan>& spans, const QFont& font,
                             const std::optional<QColor>& textColor);

private:
    void rebuild() override;
    QWidget* blockView(const MarkdownBlock& block);
    QWidget* headingView(int level, const std::string& text);
    QWidget* listItemView(int indent, const std::string& text);
    QWidget* codeBlockView(const std::string& code);
    QWidget* tableView(const std::string& text);
    SelectableText* inlineText(const std::string& text, const QFont& font);

    std::string content_;
    QFont font_;
    std::optional<QColor> textColor_;
};

}  // namespace kestrine
