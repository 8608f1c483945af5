/*
 * Checks the view that lists a tool's input as a header followed by one box per key, code or
 * prose. Helpers turn JSON into the input and read the boxes back from the view's layout, so the
 * tests depend on the order of items in that layout. The settings object is shared by test and
 * view: changing it makes the view rebuild itself. Tests that look at heights, scroll bars or
 * rebuilds show the view and process events first, because sizes and deferred work are settled
 * only then.
 */
#include "gui/content/ToolInputView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/content/CappedScrollArea.h"
#include "gui/content/MarkdownText.h"
#include "gui/content/SelectableText.h"
#include "gui/style/RoundedBox.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/Theme.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

ToolInput input(const nlohmann::json& object) {
    ToolInput result;
    // The decoded value is dereferenced unchecked, so the JSON passed in must be of a kind
    // AnyCodable can decode.
    for (const auto& [key, value] : object.items())
        result.emplace(key, *AnyCodable::decode(value));
    return result;
}

struct Entry {
    QString key;
    QString box;  // "codeBox" or "proseBox"
    // Points into the view, which owns it. A rebuild replaces the boxes, so entries have to be
    // fetched again after a setting changes.
    QWidget* widget;
};

std::vector<Entry> entriesOf(const ToolInputView& view) {
    std::vector<Entry> entries;
    // Item 0 is the header, so entries start at 1. Within an entry the box is the second item.
    for (int i = 1; i < view.layout()->count(); ++i) {
        QWidget* entry = view.layout()->itemAt(i)->widget();
        QWidget* box = entry->layout()->itemAt(1)->widget();
        entries.push_back({entry->property("key").toString(), box->objectName(), box});
    }
    return entries;
}

QFont codeFontOf(QWidget* box) {
    const auto* code = box->findChild<SelectableText*>("code");
    // Takes the font from the first run of text in the first block. The code must not be empty, as
    // an empty block has no run to read.
    return code->document()->begin().begin().fragment().charFormat().font();
}

// Counts the headers a view is given: one a build.
class HeadersAdded : public QObject {
public:
    explicit HeadersAdded(QWidget& view) { view.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Qt sends ChildAdded at the moment the view becomes the parent. The name must already be
        // set by then: a header constructed with the view as its parent would arrive unnamed and
        // not be counted.
        if (event->type() == QEvent::ChildAdded &&
            static_cast<QChildEvent*>(event)->child()->objectName() == "header")
            ++count;
        // False passes the event on, so the view behaves as it would without the counter.
        return false;
    }
};

// The members build on one another, so their order matters: the home gives the path, the defaults
// read the file there, and the settings use the defaults.
class ToolInputViewTest : public ::testing::Test {
protected:
    test::TempHome home;
    AppDefaults defaults{home.configDir() / "kestrine/preferences.json"};
    BodyStyleSettings settings{defaults};
};

TEST_F(ToolInputViewTest, AnEmptyInputShowsOnlyTheHeader) {
    ToolInputView view({}, settings);
    ASSERT_EQ(view.layout()->count(), 1);
    const auto* header = qobject_cast<QLabel*>(view.layout()->itemAt(0)->widget());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), "Tool Input");
    EXPECT_EQ(header->font().weight(), QFont::DemiBold);
}

TEST_F(ToolInputViewTest, KeysInCodePointOrderEachAsCodeOrProse) {
    ToolInputView view(input({{"old_string", "a"},
                              {"new_string", "b"},
                              {"file_path", "/repo/notes.md"},
                              {"content", "# Notes"},
                              {"description", "Edit **notes**"},
                              {"todos", nlohmann::json::array({{{"content", "x"}, {"status", "pending"}}})}}),
                       settings);
    const auto entries = entriesOf(view);
    std::vector<std::pair<QString, QString>> shown;
    for (const Entry& entry : entries)
        shown.emplace_back(entry.key, entry.box);
    const std::vector<std::pair<QString, QString>> expected{
        {"content", "proseBox"},   {"description", "proseBox"}, {"file_path", "codeBox"},
        {"new_string", "codeBox"}, {"old_string", "codeBox"},   {"todos", "proseBox"},
    };
    EXPECT_EQ(shown, expected);

    // Values are shown by their display text: an array as indented JSON, through the renderer.
    const auto* todos = entries[5].widget->findChild<MarkdownText*>();
    ASSERT_NE(todos, nullptr);
    EXPECT_EQ(todos->content(),
              AnyCodable::decode(nlohmann::json::array({{{"content", "x"}, {"status", "pending"}}}))
                  ->description());
    EXPECT_EQ(entries[2].widget->findChild<SelectableText*>("code")->toPlainText(), "/repo/notes.md");
    EXPECT_EQ(entries[0].widget->findChild<CappedScrollArea*>()->maxContentHeight(), 400);
    EXPECT_EQ(entries[0].widget->findChild<MarkdownText*>()->contentsMargins(), QMargins(8, 8, 8, 8));
}

TEST_F(ToolInputViewTest, CodeUsesTheChosenFontOnlyWhenThereIsOneAndNeverTheChosenColour) {
    ToolInputView view(input({{"command", "ls -la"}, {"description", "List"}}), settings);
    // With no font chosen, code falls back to a fixed-pitch one. Entry 0 is `command`, which sorts
    // before `description`.
    EXPECT_TRUE(codeFontOf(entriesOf(view)[0].widget).fixedPitch());

    settings.setFontName("DejaVu Serif");  // the view rebuilds on the change
    settings.setCustomFontColor(Color{1, 0, 0, 1});
    // Fetched after both changes, since the boxes from before them are gone.
    const auto entries = entriesOf(view);
    const QFont code = codeFontOf(entries[0].widget);
    EXPECT_EQ(code.family(), "DejaVu Serif");
    EXPECT_EQ(code.pixelSize(), Theme::pixelSize(TextStyle::body));
    const auto* codeText = entries[0].widget->findChild<SelectableText*>("code");
    // Checks that no colour is set at all, rather than comparing colours: without a foreground of
    // its own the text follows the palette. The prose below does carry the chosen red.
    EXPECT_FALSE(codeText->document()->begin().begin().fragment().charFormat().hasProperty(
        QTextFormat::ForegroundBrush));
    const auto* prose = entries[1].widget->findChild<MarkdownText*>();
    const auto* proseText = prose->findChild<SelectableText*>();
    const QTextCharFormat proseFormat = proseText->document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(proseFormat.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(proseFormat.font().family(), "DejaVu Serif");
}

TEST_F(ToolInputViewTest, LongValuesScrollInsideCappedBoxes) {
    std::string longText;
    for (int i = 0; i < 200; ++i)
        longText += "line " + std::to_string(i) + "\n";
    ToolInputView view(input({{"command", longText}, {"prompt", longText}, {"text", "short"}}), settings);
    // Tall enough for both capped boxes, so their heights come from the caps and not from a lack
    // of room.
    view.resize(500, 2000);
    view.show();
    QApplication::processEvents();
    const auto entries = entriesOf(view);
    const auto* code = entries[0].widget->findChild<SelectableText*>("code");
    // For code the cap applies to the text widget, which scrolls by itself. For prose it is the
    // box around it that is measured.
    EXPECT_EQ(code->height(), ToolInputView::kCodeMaxHeight);
    EXPECT_EQ(code->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(code->verticalScrollBar()->isVisible());
    EXPECT_EQ(entries[1].widget->height(), ToolInputView::kProseMaxHeight);
    // The caps are upper limits, not fixed heights: a short value keeps a small box.
    EXPECT_LT(entries[2].widget->height(), 60);
}

// Whether `box` drew anything where its rounded outline leaves the corners empty.
bool drawsOutsideItsCorners(RoundedBox* box) {
    QImage drawn(box->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the widget's background out. With it, the
    // corners would be filled before the box painted anything, and every box would seem to
    // overflow.
    box->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const QPainterPath outline = RoundedBox::continuousRoundedRect(QRectF(box->rect()), box->radius());
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            // The whole pixel square is tested against the outline, so a pixel the curve merely
            // crosses may be partly painted. Only pixels entirely outside must stay transparent.
            if (!outline.intersects(QRectF(x, y, 1, 1)) && qAlpha(drawn.pixel(x, y)) != 0)
                return true;
        }
    }
    return false;
}

TEST_F(ToolInputViewTest, ScrollBarsStayInsideTheRoundedBoxesAndThin) {
    std::string longText;
    for (int i = 0; i < 200; ++i)
        longText += "line " + std::to_string(i) + "\n";
    ToolInputView view(input({{"command", longText}, {"prompt", longText}}), settings);
    view.resize(500, 1000);
    view.show();
    QApplication::processEvents();
    for (const Entry& entry : entriesOf(view)) {
        auto* box = qobject_cast<RoundedBox*>(entry.widget);
        ASSERT_NE(box, nullptr);
        const auto bars = box->findChildren<QScrollBar*>();
        // A box can hold several scroll bars, hidden ones among them, so the first visible one is
        // taken.
        const auto shown =
            std::find_if(bars.begin(), bars.end(), [](QScrollBar* bar) { return bar->isVisible(); });
        ASSERT_NE(shown, bars.end()) << entry.key.toStdString();
        QScrollBar* bar = *shown;
        EXPECT_LE(bar->width(), 10) << entry.key.toStdString();
        // The handle comes closest to the upper corner at the minimum and to the lower one at the
        // maximum, so both ends are drawn as well as the middle.
        for (const int position : {bar->minimum(), bar->maximum() / 2, bar->maximum()}) {
            bar->setValue(position);
            EXPECT_FALSE(drawsOutsideItsCorners(box))
                << entry.key.toStdString() << " scrolled to " << position;
        }
    }
}

TEST_F(ToolInputViewTest, AnAppearanceChangeRebuildsTheViewOnce) {
    // As the application applies an appearance: the palette first, then the settings' observers.
    settings.setAppearanceApplier([](BodyStyleSettings::Appearance appearance) {
        QApplication::setPalette(appearance == BodyStyleSettings::Appearance::dark ? Theme::darkPalette()
                                                                                   : Theme::lightPalette());
    });
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* view =
        new ToolInputView(input({{"command", "ls -la"}, {"description", "List with `ls`"}}), settings);
    // Gives the view to the window, which deletes it at the end of the test.
    column->addWidget(view);
    window.show();
    QApplication::processEvents();

    // Has to be read before the switch, because Theme::color answers for the appearance in force.
    const QColor lightAccent = Theme::color(NamedColor::accent);
    // Created after the first build has been shown, so only headers added from here on are
    // counted.
    const HeadersAdded builds(*view);
    settings.setAppearance(BodyStyleSettings::Appearance::dark);
    QApplication::processEvents();
    // A second pass runs work that was queued during the first. The palette and the settings both
    // announce the change, and a separate rebuild for each would bring the count to 2.
    QApplication::processEvents();
    EXPECT_EQ(builds.count, 1);
    // Built in the new appearance: the inline code takes the dark accent.
    const auto* prose = entriesOf(*view)[1].widget->findChild<SelectableText*>();
    QTextCursor code(prose->document());
    // QTextCursor::charFormat describes the character before the cursor, hence the + 1. In "List
    // with ls" the code starts at 10, so position 11 reads the format of its l.
    code.setPosition(prose->toPlainText().indexOf("ls") + 1);
    EXPECT_EQ(code.charFormat().foreground().color(), Theme::color(NamedColor::accent));
    EXPECT_NE(code.charFormat().foreground().color(), lightAccent);

    // Puts the light palette back, as it is application-wide and this fixture doesn't restore it.
    settings.setAppearance(BodyStyleSettings::Appearance::light);
    QApplication::processEvents();
}

}  // namespace
}  // namespace kestrine
