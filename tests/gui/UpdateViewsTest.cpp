#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "core/panel/PanelActions.h"
#include "core/prefs/BodyStyleSettings.h"
#include "core/update/WhatsNew.h"
#include "gui/panel/ContentView.h"
#include "gui/panel/PanelOverlay.h"
#include "gui/style/StyledLabel.h"
#include "gui/updates/WhatsNewView.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

const char* const kChangelog = R"([
  {"version": "1.9.12", "build": 42, "date": "2026-12-01", "highlights": "Settings window",
   "changes": [{"type": "new", "text": "Settings"}, {"type": "removed", "text": "Old flag"}]},
  {"version": "1.9.11", "build": 41, "date": "2026-11-01", "highlights": "Terminals",
   "changes": [{"type": "fixed", "text": "kitty"}]},
  {"version": "1.9.10", "build": 40, "date": "2026-10-01", "highlights": "Panel",
   "changes": [{"type": "changed", "text": "Keys"}]}
])";

// The panel's What's New sheet, over a changelog of three releases; the running version is the newest.
class WhatsNewSheetTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    BodyStyleSettings bodyStyle{defaults};
    PanelActions actions{store, queue, [] {}, {}};
    WhatsNew whatsNew{defaults, home.write("changelog.json", kChangelog), "1.9.12"};
    std::unique_ptr<ContentView> view;

    void SetUp() override { defaults.set("hasCompletedSetup", true); }
    void TearDown() override {
        view.reset();
        QApplication::processEvents();
    }

    ContentView& show() {
        if (!view) {
            view = std::make_unique<ContentView>(actions, queue, bodyStyle);
            view->setWhatsNew(&whatsNew);
            view->resize(900, 650);
        }
        view->contentShown();
        return *view;
    }
    WhatsNewView* sheet() const {
        return view->whatsNewOverlay() ? static_cast<WhatsNewView*>(view->whatsNewOverlay()->card()) : nullptr;
    }
    QStringList releaseHeaders() const {
        QStringList found;
        for (auto* label : sheet()->findChildren<StyledLabel*>("releaseVersion")) found << label->text();
        return found;
    }
    void close() {
        sheet()->continueButton()->click();
        QApplication::processEvents();
    }
};

TEST_F(WhatsNewSheetTest, FirstRunShowsTheNewestReleaseOnceAndRecordsItAsSeen) {
    show();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->findChildren<QWidget*>("release").size(), 1);
    EXPECT_TRUE(releaseHeaders().isEmpty());
    EXPECT_EQ(sheet()->findChild<StyledLabel*>("version")->text(), "Version 1.9.12");
    EXPECT_FALSE(view->handleKey(PanelKey::returnKey));
    close();
    EXPECT_EQ(view->whatsNewOverlay(), nullptr);
    EXPECT_EQ(defaults.stringValue("lastSeenVersion"), "1.9.12");
    show();
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(WhatsNewSheetTest, AfterAnUpdateEveryReleaseButTheLastSeenWithItsHeader) {
    defaults.set("lastSeenVersion", "1.9.11");
    show();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(releaseHeaders(), QStringList({"v1.9.12", "v1.9.10"}));
}

TEST_F(WhatsNewSheetTest, WaitsForTheWelcomeCard) {
    defaults.remove("hasCompletedSetup");
    show();
    ASSERT_NE(view->setupOverlay(), nullptr);
    EXPECT_EQ(sheet(), nullptr);
    view->setupOverlay()->findChild<QPushButton*>("setupSkip")->click();
    ASSERT_NE(sheet(), nullptr);
}

TEST_F(WhatsNewSheetTest, TheFullChangelogFromTheMenuNeverMarksAVersionSeen) {
    defaults.set("lastSeenVersion", "1.9.12");
    show();
    EXPECT_EQ(sheet(), nullptr);
    store.setShowWhatsNewFromMenu(true);
    EXPECT_FALSE(store.showWhatsNewFromMenu());
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(releaseHeaders(), QStringList({"v1.9.12", "v1.9.11", "v1.9.10"}));
    defaults.remove("lastSeenVersion");
    close();
    EXPECT_FALSE(defaults.hasValue("lastSeenVersion"));
}

TEST_F(WhatsNewSheetTest, BadgesNameTheirChangeInCapitals) {
    show();
    QStringList badges;
    for (auto* badge : sheet()->findChildren<QWidget*>("badge")) badges << badge->findChild<StyledLabel*>()->text();
    EXPECT_EQ(badges, QStringList({"NEW", "REMOVED"}));
    EXPECT_EQ(sheet()->findChildren<QWidget*>("badge")[1]->findChild<StyledLabel*>()->namedColor(), NamedColor::red);
}

TEST_F(WhatsNewSheetTest, NoSheetWithoutAChangelog) {
    std::filesystem::remove(home.path() / "changelog.json");
    show();
    EXPECT_EQ(sheet(), nullptr);
    store.setShowWhatsNewFromMenu(true);
    EXPECT_EQ(sheet(), nullptr);
}

}  // namespace
}  // namespace kestrine
