#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

#include "core/shortcut/HotKeyService.h"
#include "core/store/RequestStore.h"
#include "core/store/SoundPlayer.h"
#include "core/terminal/TerminalBridge.h"
#include "core/update/ManualUpdateCheck.h"
#include "core/update/UpdateChecker.h"
#include "core/update/UpdateInstaller.h"
#include "core/update/WhatsNew.h"
#include "core/util/Clock.h"
#include "core/util/ProcListenerTable.h"
#include "gui/QtMainQueue.h"
#include "gui/style/AppearanceController.h"
#include "net/CurlHttpClient.h"

namespace kestrine {

class AppDelegate;
class DesktopNotifier;
class FreedesktopNotificationService;
class GlobalShortcut;
class PanelActions;
class ServerLauncher;
class SettingsWindowController;

// The application's root: the shared store, the appearance, the terminal bridge, the tray shell with
// its panel and the hook server, brought up in that order and kept for the whole run.
class KestrineApp : public QObject {
public:
    // `listeningSockets`: the hook address as handed over by the service manager, served instead of
    // binding it; empty when started by hand.
    explicit KestrineApp(std::vector<int> listeningSockets = {});
    ~KestrineApp() override;

    RequestStore& store() { return *store_; }
    // This version came back in place of `release` (its version line), which an update installed but
    // which did not start; the update banner says so when it next shows.
    void updateDidNotStart(const std::string& release);

private:
    void buildShell();
    // Opens the panel, or brings it to the front when it is open.
    void showPanel();
    // A newer release found by the launch or periodic check becomes the panel's banner; no answer
    // leaves a banner already there.
    void checkForUpdate();

    QtMainQueue mainQueue_;
    SystemClock clock_;
    CurlHttpClient http_;
    std::shared_ptr<SoundPlayer> sounds_;
    // How answers reach the agents' terminals: the panel and the notifier type through it.
    std::shared_ptr<TerminalBridge> terminal_;
    UpdateChecker updates_;
    ManualUpdateCheck manualUpdateCheck_;         // the tray's "Check for Updates..."
    std::unique_ptr<UpdateInstaller> installer_;  // what the panel's update banner installs with
    std::unique_ptr<WhatsNew> whatsNew_;          // the panel's What's New sheet, from the bundled changelog
    AppearanceController appearance_;
    std::unique_ptr<RequestStore> store_;
    QTimer sessionCleanup_;
    QTimer updateChecks_;
    bool startedOnHook_ = false;   // the service manager handed us the hook address
    ProcListenerTable listeners_;  // who listens on the hook port, for the launcher
    std::unique_ptr<ServerLauncher> launcher_;
    std::unique_ptr<PanelActions> actions_;
    std::unique_ptr<SettingsWindowController> settings_;
    std::unique_ptr<AppDelegate> shell_;
    // The shortcut goes before the key grab it registers with.
    std::unique_ptr<HotKeyService> hotKeys_;
    std::unique_ptr<GlobalShortcut> shortcut_;
    // The notifier goes before the service it posts through.
    std::unique_ptr<FreedesktopNotificationService> banners_;
    std::unique_ptr<DesktopNotifier> notifier_;
};

}  // namespace kestrine
