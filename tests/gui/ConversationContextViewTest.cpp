/*
 * Drives the collapsible conversation view and its message bubbles as real widgets, then reads
 * back what they show: texts, symbol names, visibility and drawn pixels. Messages come from a fake
 * loader handed to the view, except in the missing transcript test, which passes none. Child
 * widgets are found by object name, so those names are a contract between the view and these
 * tests. The palette belongs to the whole application, so the tests that check colours set it
 * before they build a widget.
 */
#include "gui/content/ConversationContextView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <cstdlib>

#include "gui/content/MarkdownText.h"
#include "gui/content/MessageBubble.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

// Only the middle string of a tool use, its name, is filled in; the strings around it stay empty,
// so bubbles built from this have just the name to go by.
TranscriptMessage message(std::string role, std::string text, std::vector<std::string> tools = {}) {
    TranscriptMessage result;
    result.role = std::move(role);
    result.textContent = std::move(text);
    for (auto& name : tools)
        result.toolUses.push_back({"", std::move(name), ""});
    return result;
}

// A loader that hands out fixed messages and remembers what it was asked for.
struct FakeLoader {
    // Read afresh at each call, so a test can change the list between two appearances of the view.
    std::vector<TranscriptMessage> messages;
    std::vector<std::pair<std::string, int>> calls;
    ConversationContextView::MessageLoader function() {
        // The lambda holds a pointer to this loader, which must therefore outlive the view; the
        // tests declare it first. The count is recorded but not applied: the full list is returned
        // whatever was asked for.
        return [this](const std::string& path, int count) {
            calls.emplace_back(path, count);
            return messages;
        };
    }
};

QString countText(const ConversationContextView& view) {
    return view.findChild<StyledLabel*>("count")->text();
}
std::string chevron(const ConversationContextView& view) {
    return view.findChild<SymbolLabel*>("chevron")->symbolName();
}
bool listShown(const ConversationContextView& view) {
    // isVisible() is true only when the ancestors are shown too, so this says something about the
    // list only after view.show().
    return view.findChild<QWidget*>("messages")->isVisible();
}

TEST(ConversationContextViewTest, LoadsOnAppearanceEvenWhileCollapsedAndToggles) {
    FakeLoader loader;
    // The third message has an unknown role and no text, yet it is counted in the header and gets
    // a bubble like the others.
    loader.messages = {message("user", "Fix it"), message("assistant", "Done", {"Edit"}), message("x", "")};
    ConversationContextView view("/t/session.jsonl", false, loader.function());
    EXPECT_TRUE(loader.calls.empty());  // nothing is read before the view is on screen
    view.show();
    // The load has to happen within show() itself, as no events are processed before this check.
    // It is an assertion because the next line indexes the first call.
    ASSERT_EQ(loader.calls.size(), 1u);
    EXPECT_EQ(loader.calls[0], (std::pair<std::string, int>{"/t/session.jsonl", 10}));

    EXPECT_FALSE(view.isExpanded());
    EXPECT_EQ(countText(view), "(3 messages)");
    EXPECT_EQ(chevron(view), "chevron.right");
    EXPECT_FALSE(listShown(view));
    EXPECT_EQ(view.findChild<StyledLabel*>("title")->text(), "Conversation Context");

    view.headerButton()->click();
    EXPECT_TRUE(view.isExpanded());
    EXPECT_EQ(chevron(view), "chevron.down");
    EXPECT_TRUE(listShown(view));
    EXPECT_EQ(view.findChildren<MessageBubble*>().size(), 3);
    view.headerButton()->click();
    EXPECT_FALSE(view.isExpanded());
    EXPECT_EQ(chevron(view), "chevron.right");
    EXPECT_FALSE(listShown(view));

    // A new appearance reloads and starts again from the creator's choice.
    view.headerButton()->click();
    // The view is expanded at this point, so finding it collapsed after the next show() proves a
    // reset and not just an unchanged state.
    view.hide();
    loader.messages.resize(1);
    view.show();
    EXPECT_EQ(loader.calls.size(), 2u);
    EXPECT_FALSE(view.isExpanded());
    EXPECT_EQ(countText(view), "(1 messages)");
    // Bubbles still waiting in the widget tree for a deferred deletion would be counted here,
    // giving 3 + 1 = 4, so the old ones must be gone as soon as show() returns.
    EXPECT_EQ(view.findChildren<MessageBubble*>().size(), 1);
}

TEST(ConversationContextViewTest, AMissingTranscriptGivesZeroMessagesAndAnEmptyExpandedList) {
    ConversationContextView view("/nonexistent/kestrine/transcript.jsonl", true);
    view.show();
    EXPECT_TRUE(view.isExpanded());
    EXPECT_EQ(countText(view), "(0 messages)");
    EXPECT_EQ(chevron(view), "chevron.down");
    EXPECT_TRUE(view.findChildren<MessageBubble*>().empty());
}

// The most opaque pixel a label draws onto a transparent image: the colour of its glyph stems.
QColor strongestPixel(QWidget* label) {
    QImage drawn(label->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which the search below could take for glyphs.
    drawn.fill(Qt::transparent);
    label->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);  // no background
    // Premultiplied pixels store colour scaled by alpha: red 200 at alpha 128 is kept as about
    // 100. Converting undoes this, so a translucent text colour can be compared with the wanted
    // one.
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    // Starting at alpha 0 means that a label which draws nothing yields transparent black.
    QColor strongest(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = QColor::fromRgba(image.pixel(x, y));
            if (pixel.alpha() > strongest.alpha())
                strongest = pixel;
        }
    }
    return strongest;
}

// Allows each channel to be off by 3, as scaling by alpha and back rounds: a wanted 100 accepts 97
// to 103. Alpha counts too, so the right hue at the wrong opacity fails.
bool near(const QColor& drawn, const QColor& wanted) {
    return std::abs(drawn.red() - wanted.red()) <= 3 && std::abs(drawn.green() - wanted.green()) <= 3 &&
           std::abs(drawn.blue() - wanted.blue()) <= 3 && std::abs(drawn.alpha() - wanted.alpha()) <= 3;
}

// Labels inside a button take the button's text role unless told otherwise: the header must still
// be drawn in the secondary colour, its count in the tertiary one.
TEST(ConversationContextViewTest, TheHeaderIsDrawnInTheSecondaryAndTertiaryColours) {
    FakeLoader loader;
    loader.messages = {message("user", "Fix it")};
    for (const QPalette& palette : {Theme::lightPalette(), Theme::darkPalette()}) {
        QApplication::setPalette(palette);
        ConversationContextView view("/t/session.jsonl", false, loader.function());
        view.show();
        QApplication::processEvents();
        const struct {
            const char* name;
            NamedColor color;
        } labels[] = {{"title", NamedColor::secondary},
                      {"chevron", NamedColor::secondary},
                      {"count", NamedColor::tertiary}};
        for (const auto& expected : labels) {
            auto* label = view.findChild<QLabel*>(expected.name);
            ASSERT_NE(label, nullptr) << expected.name;
            const QColor wanted = Theme::color(expected.color);
            // The palette shows which colour the label would use, the pixels below which one
            // really reaches the screen.
            EXPECT_EQ(label->palette().color(label->foregroundRole()), wanted) << expected.name;
            const QColor drawn = strongestPixel(label);
            EXPECT_TRUE(near(drawn, wanted))
                << expected.name << ": drawn " << drawn.name(QColor::HexArgb).toStdString() << ", wanted "
                << wanted.name(QColor::HexArgb).toStdString();
        }
    }
    QApplication::setPalette(Theme::lightPalette());
}

TEST(ConversationContextViewTest, BubblesShowTheRoleIconTextAndToolLinesInOrder) {
    QApplication::setPalette(Theme::lightPalette());
    struct Case {
        const char* role;
        const char* icon;
        NamedColor color;
    };
    // "User" with a capital gets the assistant's icon and colour: the role is matched
    // case-sensitively, and whatever is not exactly "user" here falls to the other side.
    for (const Case& c :
         {Case{"user", "person.fill", NamedColor::blue}, Case{"User", "brain", NamedColor::purple},
          Case{"assistant", "brain", NamedColor::purple}}) {
        MessageBubble bubble(message(c.role, "Looking at **it**", {"Bash", "Read"}));
        const auto* icon = bubble.findChild<SymbolLabel*>("roleIcon");
        EXPECT_EQ(icon->symbolName(), c.icon) << c.role;
        EXPECT_EQ(icon->namedColor(), c.color) << c.role;
        EXPECT_EQ(icon->width(), 16);
        EXPECT_EQ(bubble.isUser(), std::string(c.role) == "user");
    }

    MessageBubble bubble(message("assistant", "Looking at **it**", {"Bash", "Read"}));
    const auto* text = bubble.findChild<MarkdownText*>("messageText");
    ASSERT_NE(text, nullptr);
    // content() returns the Markdown source, asterisks included, not the rendered text.
    EXPECT_EQ(text->content(), "Looking at **it**");
    const auto toolIcons = bubble.findChildren<SymbolLabel*>("toolIcon");
    const auto toolNames = bubble.findChildren<StyledLabel*>("toolName");
    ASSERT_EQ(toolIcons.size(), 2);
    ASSERT_EQ(toolNames.size(), 2);
    EXPECT_EQ(toolIcons[0]->symbolName(), "terminal");
    EXPECT_EQ(toolIcons[1]->symbolName(), "doc.text");
    EXPECT_EQ(toolNames[0]->text(), "Bash");
    EXPECT_EQ(toolNames[1]->text(), "Read");
    EXPECT_EQ(toolNames[0]->namedColor(), NamedColor::orange);
    EXPECT_EQ(toolNames[0]->font().weight(), QFont::Medium);

    // The text comes before the tool lines.
    const QLayout* column = bubble.layout()->itemAt(1)->layout();
    EXPECT_EQ(column->itemAt(0)->widget(), text);
    // One text widget plus one line for each of the two tools makes three.
    EXPECT_EQ(column->count(), 3);

    // With neither text nor tools the bubble leaves the text widget out altogether, but keeps its
    // role icon.
    MessageBubble empty(message("assistant", ""));
    EXPECT_EQ(empty.findChild<MarkdownText*>(), nullptr);
    EXPECT_NE(empty.findChild<SymbolLabel*>("roleIcon"), nullptr);
}

}  // namespace
}  // namespace kestrine
