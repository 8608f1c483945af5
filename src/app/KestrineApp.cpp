#include "app/KestrineApp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <thread>

#include "app/ServerLauncher.h"
#include "core/panel/PanelActions.h"
#include "core/prefs/AppDefaults.h"
#include "core/prefs/BodyStyleSettings.h"
#include "core/prefs/HookPort.h"
#include "core/shell/DesktopNotifier.h"
#include "core/shortcut/GlobalShortcut.h"
#include "core/terminal/AgentIdentityReader.h"
#include "core/util/BundledResources.h"
#include "core/util/HookToken.h"
#include "core/util/Log.h"
#include "gui/panel/ContentView.h"
#include "gui/settings/SettingsWindowController.h"
#include "gui/shell/AppDelegate.h"
#include "gui/shell/FreedesktopNotificationService.h"
#include "gui/style/SymbolIcons.h"
#include "net/LibarchiveExtractor.h"
#include "net/SodiumArchiveDigest.h"
#include "net/SodiumSignatureVerifier.h"
#include "platform/PlatformFactory.h"

#ifdef __linux__
#include "gui/shell/X11HotKeyService.h"
#endif

namespace kestrine {

KestrineApp::KestrineApp(std::vector<int> listeningSockets)
    : mainQueue_(this),
      sounds_(PlatformFactory::makeSoundPlayer()),
      terminal_(PlatformFactory::makeTerminalBridge(mainQueue_, clock_)),
      // The feed is fetched on a thread of its own, which the checker lets end by itself at quit.
      updates_(AppDefaults::shared(), mainQueue_, std::make_shared<CurlHttpClient>(),
               [](UpdateChecker::Task task) { std::thread(std::move(task)).detach(); }),
      manualUpdateCheck_(AppDefaults::shared(), updates_) {
    startedOnHook_ = !listeningSockets.empty();
    store_ = std::make_unique<RequestStore>(mainQueue_, clock_, AppDefaults::shared(), *sounds_);

    SymbolIcons::loadFont();
    appearance_.install(BodyStyleSettings::shared());
    appearance_.followDesktop();

    // Sessions idle for half an hour with nothing on show are forgotten.
    sessionCleanup_.setInterval(std::chrono::seconds(300));
    QObject::connect(&sessionCleanup_, &QTimer::timeout, this, [this] { store_->cleanupStaleSessions(); });
    sessionCleanup_.start();

    // Asked a little after launch, once the desktop has settled, then every half hour.
    QTimer::singleShot(std::chrono::seconds(5), this, [this] { checkForUpdate(); });
    updateChecks_.setInterval(std::chrono::minutes(30));
    QObject::connect(&updateChecks_, &QTimer::timeout, this, [this] { checkForUpdate(); });
    updateChecks_.start();

    if (QGuiApplication::platformName() != "offscreen")
        buildShell();

    HookServer::Options options;
    options.port = HookPort::current();
    options.listeningSockets = std::move(listeningSockets);
    if (const Status token = HookToken::loadOrCreate(&options.connection.token); !token) {
        // Without a token no hook can be accepted; the health check still tells other copies we run.
        Log::line("[HookServer] " + token.message());
    }
    // Each hook's connection says which process posted it, so answers reach that agent's terminal.
    options.connection.identify =
        [reader = std::make_shared<AgentIdentityReader>(PlatformFactory::makeProcessInspector())](
            const ProcessInspector::Connection& connection) { return reader->identify(connection); };
    // Other users may connect too: each is held to a small share, kept apart by its user.
    options.peerUser = PlatformFactory::makePeerUserLookup();
    launcher_ = std::make_unique<ServerLauncher>(*store_, mainQueue_, clock_, http_, listeners_, options);
    launcher_->start();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { launcher_->stop(); });
}

void KestrineApp::updateDidNotStart(const std::string& release) {
    if (installer_)
        installer_->reportFailedStart(release);
}

void KestrineApp::checkForUpdate() {
    updates_.checkForUpdate([this](std::optional<UpdateSource::UpdateInfo> update) {
        if (update)
            store_->setAvailableUpdate(*update);
    });
}

void KestrineApp::buildShell() {
    actions_ = std::make_unique<PanelActions>(
        *store_, mainQueue_,
        [this] {
            if (shell_)
                shell_->activatePanel();
        },
        *terminal_);
    AppDelegate::Services services;
    services.store = store_.get();
    services.actions = actions_.get();
    services.bodyStyle = &BodyStyleSettings::shared();
    services.updates = &manualUpdateCheck_;
    banners_ = std::make_unique<FreedesktopNotificationService>();
    services.banners = banners_.get();
    services.startedOnHook = startedOnHook_;
#ifdef __linux__
    hotKeys_ = X11HotKeyService::forThisDisplay();  // none on Wayland: `kestrine toggle` stands in
#endif
    shortcut_ = std::make_unique<GlobalShortcut>(AppDefaults::shared(), mainQueue_, hotKeys_.get());
    services.shortcutDescription = [this] { return shortcut_->shortcutDescription(); };
    settings_ = std::make_unique<SettingsWindowController>(
        SettingsContext{*store_, AppDefaults::shared(), BodyStyleSettings::shared(), *sounds_, mainQueue_,
                        shortcut_.get(), QCoreApplication::applicationFilePath().toStdString()});
    services.openSettings = [this] { settings_->showSettings(); };
    auto* content = new ContentView(*actions_, clock_, BodyStyleSettings::shared(), services.openSettings);
    installer_ = std::make_unique<UpdateInstaller>(
        AppDefaults::shared(), mainQueue_,
        UpdateInstaller::Backends{
            std::make_shared<CurlHttpClient>(), std::make_shared<SodiumSignatureVerifier>(),
            std::make_shared<SodiumArchiveDigest>(), std::make_shared<LibarchiveExtractor>(),
            [](UpdateInstaller::Task task) { std::thread(std::move(task)).detach(); }},
        UpdateInstaller::Setting::forThisProgram(), [] { QApplication::quit(); });
    whatsNew_ = std::make_unique<WhatsNew>(AppDefaults::shared(),
                                           BundledResources::forRunningProgram().changelogFile());
    content->setWhatsNew(whatsNew_.get());
    content->setUpdateInstaller(installer_.get(), [](const std::string& address) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
    });
    shell_ = std::make_unique<AppDelegate>(std::move(services), content);
    shell_->start();
    // The shortcut and `kestrine toggle` open and close the panel the way a tray click does.
    shortcut_->onTrigger = [this] { shell_->togglePanel(); };
    store_->onTogglePanel = [this] { shell_->togglePanel(); };
    // A copy started by hand while we run hands over to us and exits.
    store_->onShowPanel = [this] { showPanel(); };
    shortcut_->start();

    notifier_ = std::make_unique<DesktopNotifier>(*store_, *actions_, AppDefaults::shared(), *banners_);
    notifier_->onShowPanel = [this] { showPanel(); };
}

void KestrineApp::showPanel() {
    if (shell_->isPanelOpen())
        shell_->activatePanel();
    else
        shell_->togglePanel();
}

KestrineApp::~KestrineApp() {
    // The server thread stops before the store goes; requests still waiting then end with their
    // connection closed, and Claude Code falls back to asking in its own terminal.
    launcher_.reset();
    notifier_.reset();
    banners_.reset();
    settings_.reset();  // its tabs use the shortcut
    shortcut_.reset();
    hotKeys_.reset();
    shell_.reset();
}

}  // namespace kestrine
