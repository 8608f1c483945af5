/*
 * Drives a real ContentView through its store and settings, then reads back the What's New sheet
 * and the update banner by looking up child widgets. Both fixtures build on StoreEnvironment,
 * whose defaults, store and queue are shared by the view and the test, so a change to the store
 * shows up in the view at once. Settings that decide what appears on opening must be in place
 * before show(). In the banner tests the network, signature, digest and archive steps are fakes
 * that fail, and background work waits in a vector until the test runs it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "core/panel/PanelActions.h"
#include "core/prefs/BodyStyleSettings.h"
#include "core/prefs/Preferences.h"
#include "core/update/ArchiveDigest.h"
#include "core/update/ArchiveExtractor.h"
#include "core/update/SignatureVerifier.h"
#include "core/update/UpdateAddress.h"
#include "core/update/UpdateInstaller.h"
#include "core/update/WhatsNew.h"
#include "core/util/HttpClient.h"
#include "gui/panel/ContentView.h"
#include "gui/panel/PanelOverlay.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/ThinScrollBarStyle.h"
#include "gui/updates/UpdateBannerView.h"
#include "gui/updates/WhatsNewView.h"
#include "support/QuietAgentTerminal.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

// The releases run newest first, and the header lists expected below follow this order. The newest
// one carries two changes of different types, which the badge test reads.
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
    test::QuietAgentTerminal terminal;
    // Takes terminal, so it is declared after it; the view is handed actions and is declared last,
    // to be destroyed before what it was given.
    PanelActions actions{store, queue, [] {}, terminal};
    // The running version equals the first entry of the changelog, which is why a first run shows
    // 1.9.12.
    WhatsNew whatsNew{defaults, home.write("changelog.json", kChangelog), "1.9.12"};
    std::unique_ptr<ContentView> view;

    // Without this the welcome card would come up first and the sheet would wait behind it.
    void SetUp() override { defaults.set("hasCompletedSetup", true); }
    // The view goes first, and events still posted are handled while the rest of the fixture
    // exists.
    void TearDown() override {
        view.reset();
        QApplication::processEvents();
    }

    // Builds the view on the first call only. A second call opens the same panel again, which is
    // how a test checks that a sheet seen once stays away.
    ContentView& show() {
        if (!view) {
            view = std::make_unique<ContentView>(actions, queue, bodyStyle);
            view->setWhatsNew(&whatsNew);
            view->resize(900, 650);
        }
        view->contentShown();
        return *view;
    }
    // Null when no sheet is up. The view is dereferenced without a check, so show() has to come
    // first; the cast relies on the overlay's card being a WhatsNewView.
    WhatsNewView* sheet() const {
        return view->whatsNewOverlay() ? static_cast<WhatsNewView*>(view->whatsNewOverlay()->card())
                                       : nullptr;
    }
    // Lists the header texts in child order. It needs an open sheet, so tests assert on sheet()
    // before they call it.
    QStringList releaseHeaders() const {
        QStringList found;
        for (auto* label : sheet()->findChildren<StyledLabel*>("releaseVersion"))
            found << label->text();
        return found;
    }
    // Handles events after the click, so that the overlay is gone by the time a test looks for it.
    void close() {
        sheet()->continueButton()->click();
        QApplication::processEvents();
    }
};

TEST_F(WhatsNewSheetTest, FirstRunShowsTheNewestReleaseOnceAndRecordsItAsSeen) {
    show();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->findChildren<QWidget*>("release").size(), 1);
    // A single release has no header of its own: its version stands in the sheet's title label
    // instead.
    EXPECT_TRUE(releaseHeaders().isEmpty());
    EXPECT_EQ(sheet()->findChild<StyledLabel*>("version")->text(), "Version 1.9.12");
    // While the sheet is up the panel does not take the Return key for itself.
    EXPECT_FALSE(view->handleKey(PanelKey::returnKey));
    close();
    EXPECT_EQ(view->whatsNewOverlay(), nullptr);
    EXPECT_EQ(defaults.stringValue("lastSeenVersion"), "1.9.12");
    // The last seen version now equals the running one, so opening again brings nothing.
    show();
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(WhatsNewSheetTest, AfterAnUpdateEveryReleaseButTheLastSeenWithItsHeader) {
    defaults.set("lastSeenVersion", "1.9.11");
    show();
    ASSERT_NE(sheet(), nullptr);
    // Only the version last seen is left out: with 1.9.11 recorded, the older 1.9.10 is still
    // listed along with 1.9.12.
    EXPECT_EQ(releaseHeaders(), QStringList({"v1.9.12", "v1.9.10"}));
    // The releases scroll with the thin bar of every other scrolling view in the panel.
    const auto* releases = sheet()->findChild<QScrollArea*>();
    ASSERT_NE(releases, nullptr);
    EXPECT_NE(qobject_cast<ThinScrollBarStyle*>(releases->verticalScrollBar()->style()), nullptr);
}

TEST_F(WhatsNewSheetTest, WaitsForTheWelcomeCard) {
    defaults.remove("hasCompletedSetup");
    show();
    ASSERT_NE(view->setupOverlay(), nullptr);
    EXPECT_EQ(sheet(), nullptr);
    // Skipping the setup is enough to bring the sheet; the panel is not opened a second time.
    view->setupOverlay()->findChild<QPushButton*>("setupSkip")->click();
    ASSERT_NE(sheet(), nullptr);
}

TEST_F(WhatsNewSheetTest, TheFullChangelogFromTheMenuNeverMarksAVersionSeen) {
    defaults.set("lastSeenVersion", "1.9.12");
    show();
    EXPECT_EQ(sheet(), nullptr);
    store.setShowWhatsNewFromMenu(true);
    // The flag is a one-time request: the view has already reset it when the setter returns, so
    // the menu can ask again.
    EXPECT_FALSE(store.showWhatsNewFromMenu());
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(releaseHeaders(), QStringList({"v1.9.12", "v1.9.11", "v1.9.10"}));
    // Removed before closing so that a write by close() would be noticed. With 1.9.12 still
    // stored, the same value written again would look like no write.
    defaults.remove("lastSeenVersion");
    close();
    EXPECT_FALSE(defaults.hasValue("lastSeenVersion"));
}

TEST_F(WhatsNewSheetTest, BadgesNameTheirChangeInCapitals) {
    show();
    QStringList badges;
    // On a first run the sheet holds the newest release alone, so its two changes give exactly two
    // badges.
    for (auto* badge : sheet()->findChildren<QWidget*>("badge"))
        badges << badge->findChild<StyledLabel*>()->text();
    EXPECT_EQ(badges, QStringList({"NEW", "REMOVED"}));
    EXPECT_EQ(sheet()->findChildren<QWidget*>("badge")[1]->findChild<StyledLabel*>()->namedColor(),
              NamedColor::red);
}

TEST_F(WhatsNewSheetTest, NoSheetWithoutAChangelog) {
    // The file goes away after WhatsNew was given its path, and neither opening the panel nor the
    // menu request may then show an empty sheet.
    std::filesystem::remove(home.path() / "changelog.json");
    show();
    EXPECT_EQ(sheet(), nullptr);
    store.setShowWhatsNewFromMenu(true);
    EXPECT_EQ(sheet(), nullptr);
}

// An update server that never answers.
struct UnreachableServer final : HttpClient {
    // The last field is the error text, which comes back at the end of the banner's failure
    // message.
    Response get(const std::string&, std::chrono::milliseconds) override {
        return {false, 0, "", "Connection refused"};
    }
    Response post(const std::string&, const std::string&,
                  const std::vector<std::pair<std::string, std::string>>&,
                  std::chrono::milliseconds) override {
        return {false, 0, "", "Connection refused"};
    }
};
// Refuses each signature. Together with the two fakes below it keeps an install from succeeding
// even if it got past the feed.
struct AcceptNothing final : SignatureVerifier {
    bool verify(std::string_view, std::string_view, std::string_view) const override { return false; }
};
struct DigestNothing final : ArchiveDigest {
    std::string sha256(std::string_view) const override { return {}; }
};
struct ExtractNothing final : ArchiveExtractor {
    Status extract(std::string_view, const std::filesystem::path&) const override {
        return Status::failure("no");
    }
};

// The update banner at the top of the panel, with an installer whose background work the test runs.
class UpdateBannerTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    BodyStyleSettings bodyStyle{defaults};
    test::QuietAgentTerminal terminal;
    PanelActions actions{store, queue, [] {}, terminal};
    // Tasks the installer hands over to run in the background. They stay here unrun, so a test can
    // look at the banner in the middle of an install.
    std::vector<UpdateInstaller::Task> background;
    std::vector<std::string> opened;
    // Declared before the view, which gets a raw pointer to it, so the installer outlives the
    // view.
    std::unique_ptr<UpdateInstaller> installer;
    std::unique_ptr<ContentView> view;

    void SetUp() override {
        defaults.set("hasCompletedSetup", true);
        // The base address for the installer's requests; the download page test expects it back
        // with a slash added.
        defaults.set(prefs::updateBaseURL.key, "http://127.0.0.1:9");
    }
    void TearDown() override {
        view.reset();
        QApplication::processEvents();
    }

    // `inPlace`: the program runs from an unpacked bundle of ours, which it may replace.
    ContentView& show(bool inPlace) {
        UpdateInstaller::Setting setting;
        // Going up two levels from opt/Kestrine.app/bin/kestrine gives opt/Kestrine.app, the
        // bundle folder. Otherwise the bundle stays unset, and the banner offers a download in
        // place of an install.
        if (inPlace)
            setting.bundle = home.write("opt/Kestrine.app/bin/kestrine", "").parent_path().parent_path();
        setting.temporaryFolder = home.path();
        setting.publicKey = std::string(32, 'k');
        installer = std::make_unique<UpdateInstaller>(
            defaults, queue,
            UpdateInstaller::Backends{
                std::make_shared<UnreachableServer>(), std::make_shared<AcceptNothing>(),
                std::make_shared<DigestNothing>(), std::make_shared<ExtractNothing>(),
                [this](UpdateInstaller::Task task) { background.push_back(std::move(task)); }},
            setting, [] {});
        view = std::make_unique<ContentView>(actions, queue, bodyStyle);
        // The installer is attached before the content is shown. The callback records addresses,
        // so no browser opens during a test.
        view->setUpdateInstaller(installer.get(),
                                 [this](const std::string& address) { opened.push_back(address); });
        view->contentShown();
        return *view;
    }
    UpdateBannerView* banner() const { return view->updateBanner(); }
};

TEST_F(UpdateBannerTest, ShowsWhileAnUpdateIsOfferedAndDismissRemembersTheBuild) {
    show(true);
    EXPECT_EQ(banner(), nullptr);
    store.setAvailableUpdate(UpdateSource::UpdateInfo{"1.9.13", 43, "Faster panel"});
    ASSERT_NE(banner(), nullptr);
    EXPECT_EQ(banner()->findChild<StyledLabel*>("updateTitle")->text(), "Update available: v1.9.13");
    EXPECT_EQ(banner()->updateButton()->text(), "Update Now");
    banner()->dismissButton()->click();
    // Dismissing stores the build number, 43, and not the version text; it also withdraws the
    // offer from the store, which removes the banner.
    EXPECT_EQ(defaults.integerValue("dismissedUpdateBuild"), 43);
    EXPECT_FALSE(store.availableUpdate());
    EXPECT_EQ(banner(), nullptr);
}

TEST_F(UpdateBannerTest, ButtonsWaitForTheInstallAndItsFailureIsShown) {
    show(true);
    store.setAvailableUpdate(UpdateSource::UpdateInfo{"1.9.13", 43, "Faster panel"});
    banner()->updateButton()->click();
    ASSERT_EQ(background.size(), 1u);
    // isVisibleTo() asks whether the widget would be visible if the banner were, so the answer
    // does not depend on the panel being on screen.
    EXPECT_TRUE(banner()->findChild<QWidget*>("updateProgress")->isVisibleTo(banner()));
    EXPECT_FALSE(banner()->updateButton()->isVisibleTo(banner()));
    EXPECT_FALSE(banner()->dismissButton()->isEnabled());

    // The task runs here on the test's thread, but its result reaches the banner through the main
    // queue, so runPending() must follow.
    background.front()();
    queue.runPending();
    EXPECT_EQ(banner()->errorText().toStdString(),
              "Could not read the update server's feed: Connection refused");
    EXPECT_TRUE(banner()->updateButton()->isVisibleTo(banner()));
    EXPECT_TRUE(banner()->updateButton()->isEnabled());
    EXPECT_TRUE(banner()->dismissButton()->isEnabled());
    // A failed install keeps the offer, so the banner stays and the user can try again.
    EXPECT_TRUE(store.availableUpdate());
}

// The version an update left in place of one that did not start says so once the release is offered
// again, on the banner that appears only then.
TEST_F(UpdateBannerTest, ARollbackIsShownOnTheNextBanner) {
    show(true);
    installer->reportFailedStart("Kestrine 1.9.13 (43)");
    store.setAvailableUpdate(UpdateSource::UpdateInfo{"1.9.13", 43, "Faster panel"});
    ASSERT_NE(banner(), nullptr);
    EXPECT_EQ(banner()->errorText().toStdString(),
              "Kestrine 1.9.13 (43) did not start on this system; Kestrine went back to this version");
    EXPECT_TRUE(banner()->updateButton()->isEnabled()) << "trying again stays possible";
}

TEST_F(UpdateBannerTest, ACopyItMayNotReplaceOffersTheDownloadPage) {
    show(false);
    store.setAvailableUpdate(UpdateSource::UpdateInfo{"1.9.13", 43, "Faster panel"});
    EXPECT_EQ(banner()->updateButton()->text(), "Download");
    banner()->updateButton()->click();
    // The button goes straight to the page: no install task is queued.
    EXPECT_TRUE(background.empty());
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:9/"});
}

}  // namespace
}  // namespace kestrine
