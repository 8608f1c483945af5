// The main thread's time for one hook event while the panel is open, with 1, 100 and 1,000 sessions
// listed: the hook's rule applied to the store, then every event the views post in answer until the
// panel has settled and painted. This is the time a hook holds the panel, and with many agents at
// work it is paid for every tool call of each of them, so it must not grow with the sessions listed.
//   PreToolUse/EmptyState     no entries; the agent of one listed session starts a tool
//   PreToolUse/WithEntries    every session has a notification in the sidebar; one more session,
//                             with none, starts a tool (many agents waiting, one at work)
//   Notification              every session has a notification; one of them goes idle again, and its
//                             entry is replaced
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <string>

#include "PanelEnvironment.h"
#include "core/models/HookInput.h"
#include "core/panel/PanelActions.h"
#include "core/store/HookRules.h"
#include "gui/panel/ContentView.h"
#include "support/QuietAgentTerminal.h"

namespace {

using namespace kestrine;

HookInput hookOf(const std::string& sessionId) {
    HookInput input;
    input.sessionId = sessionId;
    input.cwd = "/home/ana/src/" + sessionId;
    input.toolName = "Bash";
    input.notificationType = "idle_prompt";
    input.message = "Done: the build passes again.";
    return input;
}

std::string sessionName(int n) {
    return "session-" + std::to_string(n);
}

struct OpenPanel : bench::PanelEnvironment {
    HookRules rules{store};
    test::QuietAgentTerminal terminal;
    PanelActions actions{store, queue, [] {}, terminal};
    QWidget window;

    // `sessions` agents known; with `entries`, each has a notification waiting in the sidebar.
    OpenPanel(int sessions, bool entries) {
        for (int n = 0; n < sessions; ++n) {
            const HookInput input = hookOf(sessionName(n));
            rules.preToolUse(input,
                             {std::string("fix the flaky test in module ") + std::to_string(n), "", false});
            if (entries)
                rules.notification(input, {}, clock.now());
        }
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* content = new ContentView(actions, clock, settings);
        column->addWidget(content);
        window.resize(content->panelSize());
        window.show();
        content->contentShown();
        settle();
    }

    // Runs what the event loop has to do: rows are replaced through deferred deletions and layouts
    // posted for the next pass, and the window paints at the end.
    static void settle() {
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
    }
};

void preToolUseInEmptyState(benchmark::State& state) {
    const int sessions = static_cast<int>(state.range(0));
    OpenPanel panel(sessions, false);
    int next = 0;
    for (auto _ : state) {
        panel.rules.preToolUse(hookOf(sessionName(next++ % sessions)), {});
        OpenPanel::settle();
    }
}

void preToolUseWithEntries(benchmark::State& state) {
    OpenPanel panel(static_cast<int>(state.range(0)), true);
    const HookInput working = hookOf("working");
    for (auto _ : state) {
        panel.rules.preToolUse(working, {});
        OpenPanel::settle();
    }
}

void notificationReplacingEntry(benchmark::State& state) {
    const int sessions = static_cast<int>(state.range(0));
    OpenPanel panel(sessions, true);
    int next = 0;
    for (auto _ : state) {
        panel.rules.notification(hookOf(sessionName(next++ % sessions)), {}, panel.clock.now());
        OpenPanel::settle();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform says this for every change of the panel's size hints, thousands of times.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (!message.contains("propagateSizeHints"))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    for (const auto& [name, run] : {std::pair{"PreToolUse/EmptyState", &preToolUseInEmptyState},
                                    std::pair{"PreToolUse/WithEntries", &preToolUseWithEntries},
                                    std::pair{"Notification", &notificationReplacingEntry}}) {
        benchmark::RegisterBenchmark(name, run)
            ->ArgName("sessions")
            ->Arg(1)
            ->Arg(100)
            ->Arg(1000)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
