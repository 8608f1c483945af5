#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

#include "core/store/RequestStore.h"
#include "core/store/SoundPlayer.h"
#include "core/util/Clock.h"
#include "gui/style/AppearanceController.h"
#include "gui/QtMainQueue.h"
#include "net/CurlHttpClient.h"

namespace kestrine {

class ContentView;
class PanelActions;
class PanelKeyFilter;
class ServerLauncher;

// The application's root: the shared store, the appearance, the terminal bridge and the hook
// server, brought up in that order and kept for the whole run.
class KestrineApp : public QObject {
public:
    KestrineApp();
    ~KestrineApp() override;

    RequestStore& store() { return *store_; }

private:
    // Until the tray shell arrives the panel lives in an ordinary window that opens when a request
    // arrives and closes when nothing is left to answer.
    void buildPanel();
    void showPanel();

    // Sounds are announced through the store; the tray brings the bundled sounds that play them.
    class QuietSoundPlayer final : public SoundPlayer {
    public:
        void play(const std::string&) override {}
    };

    QtMainQueue mainQueue_;
    SystemClock clock_;
    CurlHttpClient http_;
    QuietSoundPlayer sounds_;
    AppearanceController appearance_;
    std::unique_ptr<RequestStore> store_;
    QTimer sessionCleanup_;
    std::unique_ptr<ServerLauncher> launcher_;
    std::unique_ptr<PanelActions> actions_;
    std::unique_ptr<ContentView> panel_;
    std::unique_ptr<PanelKeyFilter> panelKeys_;
};

}  // namespace kestrine
