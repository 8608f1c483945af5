#include "gui/content/MarkdownText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/util/Text.h"
#include "gui/style/DividerLine.h"
#include "gui/style/RoundedBox.h"
#include "gui/content/SelectableText.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

constexpr int kBlockSpacing = 6;
constexpr qreal kCornerRadius = 6;

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

std::string trimHorizontal(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

RoundedBox* outlinedBox() {
    auto* box = new RoundedBox(kCornerRadius);
    box->setOutline([] { return Theme::color(NamedColor::secondary, 0.2); });
    return box;
}

}  // namespace

MarkdownText::MarkdownText(std::string content, QFont font, std::optional<QColor> textColor, QWidget* parent)
    : ThemedView(parent),
      content_(std::move(content)),
      font_(std::move(font)),
      textColor_(std::move(textColor)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kBlockSpacing);
    column->setAlignment(Qt::AlignTop);
    rebuild();
}

void MarkdownText::rebuild() {
    QLayout* column = layout();
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const MarkdownBlock& block : MarkdownParser::parseAllBlocks(content_)) {
        if (QWidget* view = blockView(block))
            column->addWidget(view);
    }
}

QWidget* MarkdownText::blockView(const MarkdownBlock& block) {
    switch (block.kind) {
        case MarkdownBlock::Kind::heading:
            return headingView(block.level, block.text);
        case MarkdownBlock::Kind::codeBlock:
            return codeBlockView(block.text);
        case MarkdownBlock::Kind::table:
            return tableView(block.text);
        case MarkdownBlock::Kind::listItem:
            return listItemView(block.indent, block.text);
        case MarkdownBlock::Kind::paragraph: {
            if (Text::trimWhitespaceAndNewlines(block.text).empty())
                return nullptr;
            SelectableText* paragraph = inlineText(block.text, font_);
            paragraph->setObjectName("paragraph");
            return paragraph;
        }
        case MarkdownBlock::Kind::divider: {
            auto* divider = new DividerLine(Qt::Horizontal);
            divider->setObjectName("divider");
            return divider;
        }
    }
    return nullptr;
}

QWidget* MarkdownText::headingView(int level, const std::string& text) {
    static constexpr struct {
        TextStyle style;
        QFont::Weight weight;
    } kLevels[] = {{TextStyle::title, QFont::Bold},
                   {TextStyle::title2, QFont::Bold},
                   {TextStyle::title3, QFont::DemiBold},
                   {TextStyle::headline, QFont::DemiBold}};
    const auto& look = kLevels[std::clamp(level, 1, 4) - 1];
    SelectableText* heading = inlineText(text, Theme::font(look.style, look.weight));
    heading->setPadding(QMargins(0, level <= 2 ? 4 : 2, 0, 0));
    heading->setObjectName("heading");
    heading->setProperty("level", level);
    return heading;
}

QWidget* MarkdownText::listItemView(int indent, const std::string& text) {
    auto* row = new QWidget;
    row->setObjectName("listItem");
    row->setProperty("indent", indent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16 * indent, 0, 0, 0);
    layout->setSpacing(4);
    auto* bullet =
        new StyledLabel(QStringLiteral("\u2022"), TextStyle::body, QFont::Normal, NamedColor::secondary);
    bullet->setObjectName("bullet");
    bullet->setFont(font_);
    layout->addWidget(bullet, 0, Qt::AlignTop);
    layout->addWidget(inlineText(text, font_), 1);
    return row;
}

QWidget* MarkdownText::codeBlockView(const std::string& code) {
    RoundedBox* box = outlinedBox();
    box->setObjectName("codeBlock");
    box->setFill([] { return Theme::textBackgroundColor(); });
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new SelectableText;
    text->setObjectName("code");
    text->setNoWrap();
    text->setPadding(QMargins(10, 10, 10, 10));
    QTextCharFormat format;
    format.setFont(Theme::monospacedFont(TextStyle::caption));
    text->appendText(qtext(code), format);
    layout->addWidget(text);
    return box;
}

QWidget* MarkdownText::tableView(const std::string& tableText) {
    RoundedBox* box = outlinedBox();
    box->setObjectName("table");
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const std::vector<TableRow> parsed = MarkdownParser::parseTable(tableText);
    for (std::size_t index = 0; index < parsed.size(); ++index) {
        const TableRow& row = parsed[index];
        if (row.isSeparator) {
            auto* rule = new DividerLine(Qt::Horizontal);
            rule->setObjectName("tableSeparator");
            rows->addWidget(rule);
            continue;
        }
        const bool header = index == 0;
        auto* rowWidget = new QWidget;
        rowWidget->setObjectName(header ? "tableHeaderRow" : "tableRow");
        auto* cells = new QHBoxLayout(rowWidget);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(0);
        QFont cellFont = font_;
        if (header)
            cellFont.setWeight(QFont::DemiBold);
        QTextCharFormat format;
        format.setFont(cellFont);
        for (std::size_t column = 0; column < row.cells.size(); ++column) {
            auto* cell = new SelectableText;
            cell->setObjectName("tableCell");
            cell->setPadding(QMargins(8, 4, 8, 4));
            // Cells are plain text: no inline styling inside a table.
            cell->appendText(qtext(trimHorizontal(row.cells[column])), format);
            cells->addWidget(cell, 1);
            if (column + 1 < row.cells.size())
                cells->addWidget(new DividerLine(Qt::Vertical));
        }
        rows->addWidget(rowWidget);
        if (header)
            box->setTintedChild(rowWidget, [] { return Theme::color(NamedColor::secondary, 0.08); });
    }
    return box;
}

SelectableText* MarkdownText::inlineText(const std::string& text, const QFont& font) {
    auto* view = new SelectableText;
    appendInline(*view, MarkdownParser::parseInlineSpans(text), font, textColor_);
    return view;
}

void MarkdownText::appendInline(SelectableText& text, const std::vector<InlineSpan>& spans, const QFont& font,
                                const std::optional<QColor>& textColor) {
    for (const InlineSpan& span : spans) {
        QTextCharFormat format;
        QFont runFont = font;
        bool code = false;
        switch (span.kind) {
            case InlineSpan::Kind::plain:
                break;
            case InlineSpan::Kind::bold:
                runFont.setWeight(QFont::Bold);
                break;
            case InlineSpan::Kind::italic:
                runFont.setItalic(true);
                break;
            case InlineSpan::Kind::boldItalic:
                runFont.setWeight(QFont::Bold);
                runFont.setItalic(true);
                break;
            case InlineSpan::Kind::code:
                runFont = Theme::monospacedFont(TextStyle::body);
                code = true;
                break;
            case InlineSpan::Kind::boldCode:
                runFont = Theme::monospacedFont(TextStyle::body, QFont::Bold);
                code = true;
                break;
        }
        format.setFont(runFont);
        if (code) {
            format.setForeground(Theme::color(NamedColor::accent));
        } else if (textColor) {
            format.setForeground(*textColor);
        }
        text.appendText(qtext(span.text), format);
    }
}

}  // namespace kestrine
