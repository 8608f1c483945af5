// How the panel answers while the terminal of one session hangs: a reply is sent to session A, whose
// terminal takes 10 seconds to answer (as a tmux or kitty command that hangs until its time-out), and
// meanwhile the panel is given keys and session B is answered. Figures: how long giving A's answer
// held the panel, how long a key took to be handled and painted, and how long B's answer took to
// leave the list (through the terminal's threads and back), each while A's terminal hangs; then when
// A's answer came back. The panel runs offscreen on a real event loop, with the real terminal bridge.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "PanelEnvironment.h"
#include "core/panel/PanelActions.h"
#include "core/store/RequestStore.h"
#include "core/terminal/TerminalBridge.h"
#include "core/util/Clock.h"
#include "gui/QtMainQueue.h"
#include "gui/panel/ContentView.h"
#include "support/TypingOnlyTerminal.h"

namespace {

using namespace kestrine;
using Steady = std::chrono::steady_clock;

constexpr auto kHang = std::chrono::seconds(10);
constexpr int kRounds = 20;

// Takes every text at once, except in folder "/hang", where it first sleeps for `kHang` on the
// bridge's thread that called it.
class HangingTerminal final : public test::TypingOnlyTerminal {
public:
    std::string name() const override { return "hanging"; }
    std::optional<std::string> sendText(const std::string&, const std::string& cwd,
                                        const AgentIdentity&) override {
        if (cwd == "/hang")
            std::this_thread::sleep_for(kHang);
        return "pane in " + cwd;
    }
};

double ms(Steady::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void report(const char* what, std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    std::printf("%-44s median %8.3f ms   max %8.3f ms   (%zu rounds)\n", what, figures[figures.size() / 2],
                figures.back(), figures.size());
}

bool listed(const RequestStore& store, const std::string& id) {
    const auto& all = store.notifications();
    return std::any_of(all.begin(), all.end(), [&](const NotificationEntry& e) { return e.id == id; });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::PanelEnvironment environment;
    auto& [home, queue, clock, sounds, defaults, settings, appearance, store] = environment;
    const std::filesystem::path folder = home.path().toStdString();
    qputenv("HOME", home.path().toUtf8());

    TerminalBridge::Services services;
    services.mainQueue = &queue;
    services.clock = &clock;
    services.terminals = {std::make_shared<HangingTerminal>()};
    services.logFile = folder / "kestrine.log";
    TerminalBridge bridge(std::move(services));
    PanelActions actions{store, queue, [] {}, bridge};

    // Both agents are known from their hook connections, so no transcript is looked up.
    AgentIdentity agent;
    agent.pid = 1;
    store.noteAgent("A", agent);
    store.addNotification(NotificationEntry{"nA", "A", "/hang", "idle_prompt", "", "", "", clock.now()});

    ContentView view(actions, clock, settings);
    view.setFixedSize(900, 620);
    view.show();
    view.contentShown();
    QApplication::processEvents();

    const auto started = Steady::now();
    actions.sendReply(store.notifications().front(), "yes");
    QApplication::processEvents();
    const double answerHeld = ms(Steady::now() - started);

    std::vector<double> keys, answers;
    for (int round = 0; round < kRounds; ++round) {
        const auto key = Steady::now();
        view.handleKey(round % 2 == 0 ? PanelKey::right : PanelKey::left);
        view.repaint();
        QApplication::processEvents();
        keys.push_back(ms(Steady::now() - key));

        const std::string session = "B" + std::to_string(round), id = "n" + session;
        store.noteAgent(session, agent);
        store.addNotification(
            NotificationEntry{id, session, "/quick", "idle_prompt", "", "", "", clock.now()});
        QApplication::processEvents();
        const auto answer = Steady::now();
        actions.sendReply(store.notifications().back(), "go on");
        while (listed(store, id))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        answers.push_back(ms(Steady::now() - answer));
    }
    const bool stillSending = actions.deliveryOf("nA") == PanelActions::Delivery::sending;

    while (listed(store, "nA"))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double hangReturned = ms(Steady::now() - started);

    std::printf("Panel while one session's terminal hangs for %lld s (target: under 50 ms)\n",
                static_cast<long long>(kHang.count()));
    std::printf("%-44s %8.3f ms\n", "answer to the hanging session, panel held", answerHeld);
    report("a key, handled and painted", keys);
    report("another session's answer, off the list", answers);
    std::printf("%-44s %s\n", "hanging session still sending meanwhile", stillSending ? "yes" : "NO");
    std::printf("%-44s %8.0f ms\n", "hanging session's answer came back after", hangReturned);
    return stillSending ? 0 : 1;
}
