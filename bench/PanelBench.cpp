// Cost of showing a request in the panel, offscreen: building the request detail, laying it out in
// a window of the panel's size and painting it once, for the heaviest inputs an agent sends (a `Write` of a
// 250 KB file, a 60 KB plan of 1,500 list items, a request whose conversation holds 40 messages),
// and of switching the appearance (light / dark) while each of those details is open. A long text
// is laid out only as far as it is drawn before the detail shows; the cost of laying out the rest,
// which follows in the background, is measured on its own.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "PanelEnvironment.h"
#include "core/models/PendingRequest.h"
#include "core/panel/PanelActions.h"
#include "gui/content/SelectableText.h"
#include "gui/panel/RequestDetailView.h"
#include "gui/style/SymbolIcons.h"
#include "support/QuietAgentTerminal.h"

namespace {

using namespace kestrine;
using nlohmann::json;

// The detail's share of a 900-point panel next to the 220-point sidebar.
constexpr int kDetailWidth = 680;
constexpr int kDetailHeight = 620;

// A C++ source file of about `bytes` bytes, the kind of file a `Write` creates.
std::string sourceFile(std::size_t bytes) {
    std::string out = "#include <string>\n#include <vector>\n\nnamespace billing {\n\n";
    for (int n = 0; out.size() < bytes; ++n) {
        const std::string id = std::to_string(n);
        out += "// Sums the amounts of one batch of invoices and rounds the tax per line (" + id + ").\n";
        out += "double total" + id + "(const std::vector<Invoice>& invoices, double rate) {\n";
        out += "    double sum = 0;\n";
        out += "    for (const Invoice& invoice : invoices) {\n";
        out += "        if (invoice.cancelled) continue;\n";
        out += "        sum += invoice.amount + std::round(invoice.amount * rate * 100) / 100;\n";
        out += "    }\n";
        out += "    return sum;\n";
        out += "}\n\n";
    }
    return out + "}  // namespace billing\n";
}

// A Markdown plan of `items` list items under a few headings, about 40 bytes an item.
std::string plan(int items) {
    std::string out = "# Migrate the billing service\n\n";
    for (int n = 1; n <= items; ++n) {
        if (n % 100 == 1)
            out += "\n## Phase " + std::to_string(n / 100 + 1) + "\n\n";
        out += "- Move `inv_" + std::to_string(n) + "` to the **new** ledger\n";
    }
    return out;
}

json userMessage(const std::string& text) {
    return {{"type", "user"},
            {"version", "2.1.347"},
            {"timestamp", "2026-12-15T10:00:00.000Z"},
            {"message", {{"role", "user"}, {"content", text}}}};
}

json assistantMessage(int n) {
    const json content = json::array(
        {{{"type", "text"},
          {"text", "I read `module" + std::to_string(n) +
                       ".cpp`: the **retry** loop never resets its counter.\n\n1. Reset it after a success\n"
                       "2. Cap the delay at 30 s\n\n```cpp\nattempts = 0;\n```"}},
         {{"type", "tool_use"},
          {"id", "toolu_" + std::to_string(n)},
          {"name", "Edit"},
          {"input", json::object()}}});
    return {{"type", "assistant"},
            {"version", "2.1.347"},
            {"timestamp", "2026-12-15T10:00:05.000Z"},
            {"message", {{"role", "assistant"}, {"content", content}}}};
}

// A transcript of `messages` messages, users and the agent taking turns.
std::string writeConversation(const std::filesystem::path& folder, int messages) {
    const auto path = folder / "conversation.jsonl";
    std::ofstream out(path);
    for (int n = 0; n < messages; ++n)
        out << (n % 2 == 0
                    ? userMessage("Please look at module " + std::to_string(n) + " and fix the flaky test.")
                    : assistantMessage(n))
                   .dump()
            << '\n';
    return path.string();
}

struct Panel : bench::PanelEnvironment {
    test::QuietAgentTerminal terminal;
    PanelActions actions{store, queue, [] {}, terminal};

    // The panel window the detail is shown in, shown once like the real panel: a detail replaces
    // the one before inside a window that is already on screen.
    QWidget window;

    Panel() {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        window.setFixedSize(kDetailWidth, kDetailHeight);
        window.show();
        QApplication::processEvents();
    }

    std::shared_ptr<PendingRequest> request(const std::string& tool, const json& input,
                                            const std::string& transcript) {
        std::map<std::string, AnyCodable> toolInput;
        for (const auto& [key, value] : input.items())
            toolInput.emplace(key, *AnyCodable::decode(value));
        return std::make_shared<PendingRequest>("req-" + tool, "s1", "/home/ana/src/billing", tool, toolInput,
                                                transcript, std::nullopt, clock.now(),
                                                [](const HookResponse&) {});
    }

    // Builds the detail, shows it in the window with its conversation open, and paints the window.
    std::unique_ptr<RequestDetailView> show(const std::shared_ptr<PendingRequest>& request) {
        auto view = std::make_unique<RequestDetailView>(request, actions, clock, settings);
        window.layout()->addWidget(view.get());
        settle();
        if (auto* header = view->findChild<QAbstractButton*>("header")) {
            header->click();
            settle();
        }
        paint();
        return view;
    }

    // Runs what the event loop has to do: new children are shown and laid out from events that the
    // rebuilding posts for the next pass, so a few passes are run until the window has settled.
    static void settle() {
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
    }

    // The events may have painted the window already; one whole frame more is painted so that every
    // figure includes at least one.
    void paint() { window.repaint(); }
};

void registerRequest(Panel& panel, const std::string& name, std::shared_ptr<PendingRequest> request) {
    benchmark::RegisterBenchmark(("RequestDetail/" + name).c_str(), [&panel,
                                                                     request](benchmark::State& state) {
        for (auto _ : state) {
            auto view = panel.show(request);
            state.PauseTiming();
            view.reset();
            QApplication::processEvents();
            state.ResumeTiming();
        }
    })->Unit(benchmark::kMillisecond);

    // The same, and then the rest of every text laid out: a long text is laid out only as far as it
    // is drawn before the detail shows, the rest in the background afterwards.
    benchmark::RegisterBenchmark(
        ("RequestDetailLaidOutInFull/" + name).c_str(),
        [&panel, request](benchmark::State& state) {
            for (auto _ : state) {
                auto view = panel.show(request);
                for (const SelectableText* text : view->findChildren<SelectableText*>())
                    text->document()->documentLayout()->documentSize();
                state.PauseTiming();
                view.reset();
                QApplication::processEvents();
                state.ResumeTiming();
            }
        })
        ->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark(("AppearanceChange/" + name).c_str(), [&panel,
                                                                        request](benchmark::State& state) {
        auto view = panel.show(request);
        bool dark = false;
        for (auto _ : state) {
            dark = !dark;
            panel.settings.setAppearance(dark ? BodyStyleSettings::Appearance::dark
                                              : BodyStyleSettings::Appearance::light);
            Panel::settle();
            panel.paint();
        }
        view.reset();
        QApplication::processEvents();
    })->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SymbolIcons::loadFont();
    Panel panel;

    const std::string transcript =
        writeConversation(std::filesystem::path(panel.home.path().toStdString()), 40);
    registerRequest(
        panel, "Write250KB",
        panel.request("Write",
                      {{"file_path", "/home/ana/src/billing/totals.cpp"}, {"content", sourceFile(250'000)}},
                      ""));
    registerRequest(panel, "Plan1500Items", panel.request("ExitPlanMode", {{"plan", plan(1500)}}, ""));
    registerRequest(
        panel, "Conversation40Messages",
        panel.request("Bash", {{"command", "npm test -- --runInBand"}, {"description", "Run the tests"}},
                      transcript));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
