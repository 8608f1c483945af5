/*
 * Turns Markdown into a column of widgets. A rebuild empties the column, parses the content into
 * blocks and walks them in order: headings, list items and non-blank paragraphs are gathered,
 * while a code block, table or divider first flushes what was gathered into one selectable text
 * and then adds a widget of its own. A last flush places whatever remains. Gathered text is parsed
 * into inline spans, whose character formats come from sets made on first use, one for body text
 * and one for each heading level.
 */
#include "gui/content/MarkdownText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "core/markdown/MarkdownParser.h"
#include "core/util/Text.h"
#include "gui/content/SelectableText.h"
#include "gui/style/DividerLine.h"
#include "gui/style/RoundedBox.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

constexpr int kBlockSpacing = 6;
constexpr qreal kCornerRadius = 6;
constexpr int kListIndent = 16;  // per indent step
constexpr qreal kBulletSpacing = 4;

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

// Strips spaces and tabs only, leaving line breaks alone. A string of nothing else comes back
// empty.
std::string trimHorizontal(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

RoundedBox* outlinedBox() {
    auto* box = new RoundedBox(kCornerRadius);
    // The box gets a function rather than a colour, so the theme is asked when the function is
    // called, not here.
    box->setOutline([] { return Theme::color(NamedColor::secondary, 0.2); });
    return box;
}

// The character formats of the inline runs of one font.
struct InlineFormats {
    QTextCharFormat plain, bold, italic, boldItalic, code, boldCode;

    // The code formats ignore both arguments except in being built alongside them: inline code
    // keeps the monospaced body font and the accent colour even inside a large heading.
    InlineFormats(const QFont& font, const std::optional<QColor>& textColor) {
        const auto make = [&](const QFont& runFont, std::optional<QColor> color) {
            QTextCharFormat format;
            format.setFont(runFont);
            // With no colour given the foreground stays unset, and the text falls back to the
            // default of the widget that draws it.
            if (color)
                format.setForeground(*color);
            return format;
        };
        QFont boldFont = font;
        boldFont.setWeight(QFont::Bold);
        QFont italicFont = font;
        italicFont.setItalic(true);
        QFont boldItalicFont = boldFont;
        boldItalicFont.setItalic(true);
        const QColor accent = Theme::color(NamedColor::accent);
        plain = make(font, textColor);
        bold = make(boldFont, textColor);
        italic = make(italicFont, textColor);
        boldItalic = make(boldItalicFont, textColor);
        code = make(Theme::monospacedFont(TextStyle::body), accent);
        boldCode = make(Theme::monospacedFont(TextStyle::body, QFont::Bold), accent);
    }

    const QTextCharFormat& of(InlineSpan::Kind kind) const {
        switch (kind) {
            case InlineSpan::Kind::bold:
                return bold;
            case InlineSpan::Kind::italic:
                return italic;
            case InlineSpan::Kind::boldItalic:
                return boldItalic;
            case InlineSpan::Kind::code:
                return code;
            case InlineSpan::Kind::boldCode:
                return boldCode;
            // Plain leaves the switch and shares the final return, which also covers a value
            // outside the listed kinds.
            case InlineSpan::Kind::plain:
                break;
        }
        return plain;
    }
};

// Gathers consecutive headings, paragraphs and list items as the paragraphs of one text. The
// formats are made once for the whole content: a plan can hold thousands of items.
class TextParagraphs {
public:
    // Room is made for `blocks` paragraphs at once: growing copies them with all their runs.
    TextParagraphs(const QFont& font, const std::optional<QColor>& textColor, std::size_t blocks)
        : font_(font), textColor_(textColor) {
        // The block count is an upper bound, as a block adds at most one paragraph.
        paragraphs_.reserve(blocks);
        const QFontMetricsF metrics(font);
        // The bullet hangs in front of its item: "•" and a no-break space, spaced so that the
        // text starts kBulletSpacing after the bullet's whole points, where the lines it wraps
        // onto start too.
        bulletText_ = QStringLiteral("\u2022\u00A0");
        // A bullet 5.3 wide is rounded up to 6, which makes the hang 6 + 4 = 10.
        hang_ = std::ceil(metrics.horizontalAdvance(QChar(u'\u2022'))) + kBulletSpacing;
        QFont bulletFont = font;
        // Letter spacing is added after both characters of the bullet text, so the shortfall is
        // split between them: with a hang of 10 and a natural advance of 8, each gets 1.
        bulletFont.setLetterSpacing(QFont::AbsoluteSpacing,
                                    (hang_ - metrics.horizontalAdvance(bulletText_)) / bulletText_.size());
        bullet_.setFont(bulletFont);
        bullet_.setForeground(Theme::color(NamedColor::secondary));
    }

    bool empty() const { return paragraphs_.empty(); }

    // How far the first paragraph stands below the top of the text.
    int topPadding() const { return topPadding_; }

    void addHeading(int level, const std::string& text) {
        // The level indexes tables of four entries, so it is clamped first: 6 is treated as 4 and
        // 0 as 1.
        level = std::clamp(level, 1, 4);
        // Above a heading: the space between blocks and a little more.
        const int space = level <= 2 ? 4 : 2;
        // A first heading gets its extra space as padding of the text; a later one has it in its
        // top margin, 6 + 4 = 10 for levels 1 and 2 and 6 + 2 = 8 below them.
        if (empty())
            topPadding_ = space;
        QTextBlockFormat format = blockFormat(kBlockSpacing + space);
        format.setHeadingLevel(level);
        add(format, text, headingFormats(level));
    }

    void addParagraph(const std::string& text) { add(blockFormat(kBlockSpacing), text, bodyFormats()); }

    void addListItem(int indent, const std::string& text) {
        QTextBlockFormat format = blockFormat(kBlockSpacing);
        // The margin shifts the whole item and the negative indent pulls its first line back by
        // the hang. At indent 2 with a hang of 10, wrapped lines start at 42 and the bullet at 32.
        format.setLeftMargin(kListIndent * indent + hang_);
        format.setTextIndent(-hang_);
        // The bullet is an ordinary run at the head of the paragraph, so the item's own runs must
        // be appended after it.
        paragraphs_.push_back({format, {{bulletText_, bullet_}}});
        appendRuns(text, bodyFormats());
    }

    // The paragraphs gathered since the last call.
    std::vector<SelectableText::Paragraph> take() {
        topPadding_ = 0;
        // Leaves an empty list behind, so the next paragraph counts as a first one again, with no
        // top margin.
        return std::exchange(paragraphs_, {});
    }

private:
    // A document lays its first paragraph out from its top whatever the paragraph's margin: the
    // space above the first one is the text's padding instead.
    QTextBlockFormat blockFormat(int spaceAbove) const {
        QTextBlockFormat format;
        // Emptiness marks the first paragraph, so the format has to be made before its paragraph
        // is added.
        format.setTopMargin(empty() ? 0 : spaceAbove);
        return format;
    }

    void add(const QTextBlockFormat& format, const std::string& text, const InlineFormats& formats) {
        paragraphs_.push_back({format, {}});
        appendRuns(text, formats);
    }

    void appendRuns(const std::string& text, const InlineFormats& formats) {
        const std::vector<InlineSpan> spans = MarkdownParser::parseInlineSpans(text);
        // Runs go to the last paragraph, so the caller must have added one already.
        std::vector<SelectableText::Run>& runs = paragraphs_.back().runs;
        runs.reserve(runs.size() + spans.size());
        for (const InlineSpan& span : spans)
            runs.push_back({qtext(span.text), formats.of(span.kind)});
    }

    const InlineFormats& bodyFormats() {
        // Built on first use and then kept, so the returned reference holds for as long as this
        // object does.
        if (!body_)
            body_.emplace(font_, textColor_);
        return *body_;
    }

    const InlineFormats& headingFormats(int level) {
        static constexpr struct {
            TextStyle style;
            QFont::Weight weight;
        } kLevels[] = {{TextStyle::title, QFont::Bold},
                       {TextStyle::title2, QFont::Bold},
                       {TextStyle::title3, QFont::DemiBold},
                       {TextStyle::headline, QFont::DemiBold}};
        // Level 1 sits at index 0, both here and in the table above.
        std::optional<InlineFormats>& formats = headings_[level - 1];
        if (!formats) {
            const auto& look = kLevels[level - 1];
            formats.emplace(Theme::font(look.style, look.weight), textColor_);
        }
        return *formats;
    }

    QFont font_;
    // When absent, body and heading text other than inline code keeps the default colour.
    std::optional<QColor> textColor_;
    QString bulletText_;
    // The distance from the start of the bullet to the start of the item's text.
    qreal hang_ = 0;
    QTextCharFormat bullet_;
    std::optional<InlineFormats> body_;
    std::array<std::optional<InlineFormats>, 4> headings_;
    std::vector<SelectableText::Paragraph> paragraphs_;
    int topPadding_ = 0;
};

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
    // The first build happens here because a base constructor cannot reach this class's override,
    // and it needs the column set up above.
    rebuild();
}

void MarkdownText::rebuild() {
    QLayout* column = layout();
    // Clears the previous build so that repeated calls do not pile up copies; on the first call
    // the column is already empty.
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<MarkdownBlock> blocks = MarkdownParser::parseAllBlocks(content_);
    TextParagraphs paragraphs(font_, textColor_, blocks.size());
    // The gathered paragraphs become one text, before a block that is a view of its own and at the end.
    const auto addText = [&] {
        // With nothing gathered no widget is made, so two code blocks in a row have no empty text
        // and extra spacing between them.
        if (paragraphs.empty())
            return;
        auto* text = new SelectableText;
        text->setObjectName("text");
        // The padding has to be read before take(), which sets it back to 0.
        text->setPadding(QMargins(0, paragraphs.topPadding(), 0, 0));
        text->appendParagraphs(paragraphs.take());
        column->addWidget(text);
    };
    for (const MarkdownBlock& block : blocks) {
        switch (block.kind) {
            case MarkdownBlock::Kind::heading:
                paragraphs.addHeading(block.level, block.text);
                break;
            case MarkdownBlock::Kind::listItem:
                paragraphs.addListItem(block.indent, block.text);
                break;
            case MarkdownBlock::Kind::paragraph:
                // A blank paragraph is dropped without a flush, so the text before and after it
                // can still share one document.
                if (!Text::trimWhitespaceAndNewlines(block.text).empty())
                    paragraphs.addParagraph(block.text);
                break;
            case MarkdownBlock::Kind::codeBlock:
                // The gathered text comes earlier in the content, so it must enter the column
                // before the code does.
                addText();
                column->addWidget(codeBlockView(block.text));
                break;
            case MarkdownBlock::Kind::table:
                addText();
                column->addWidget(tableView(block.text));
                break;
            case MarkdownBlock::Kind::divider: {
                addText();
                auto* divider = new DividerLine(Qt::Horizontal);
                divider->setObjectName("divider");
                column->addWidget(divider);
                break;
            }
        }
    }
    // Places the text after the last code block, table or divider, or all of the text when there
    // is none of these.
    addText();
}

QWidget* MarkdownText::codeBlockView(const std::string& code) {
    RoundedBox* box = outlinedBox();
    box->setObjectName("codeBlock");
    box->setFill([] { return Theme::textBackgroundColor(); });
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new SelectableText;
    text->setObjectName("code");
    // Lines of code are kept whole, since a wrapped line would read as two.
    text->setNoWrap();
    text->setPadding(QMargins(10, 10, 10, 10));
    QTextCharFormat format;
    format.setFont(Theme::monospacedFont(TextStyle::caption));
    // The code goes in as one run without inline parsing, so asterisks and backticks show as
    // typed.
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
        // A separator row has its cells ignored and becomes a horizontal rule.
        if (row.isSeparator) {
            auto* rule = new DividerLine(Qt::Horizontal);
            rule->setObjectName("tableSeparator");
            rows->addWidget(rule);
            continue;
        }
        // Only the very first row can be the header: if a separator stands at index 0, no row gets
        // the header look.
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
            // Every row has a layout of its own, so the equal stretch is what helps columns line
            // up between rows with the same number of cells.
            cells->addWidget(cell, 1);
            // Dividers stand between cells only: three cells get two, and a single cell gets none.
            if (column + 1 < row.cells.size())
                cells->addWidget(new DividerLine(Qt::Vertical));
        }
        rows->addWidget(rowWidget);
        // The tint is set after addWidget, which is what makes the row a child of the box.
        if (header)
            box->setTintedChild(rowWidget, [] { return Theme::color(NamedColor::secondary, 0.08); });
    }
    return box;
}

}  // namespace kestrine
