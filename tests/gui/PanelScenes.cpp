// The panel in each of its states, with a store in virtual time and transcripts written for the
// occasion; nothing is typed anywhere.

#include "PanelScenes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/models/PendingRequest.h"
#include "core/panel/PanelActions.h"
#include "core/prefs/BodyStyleSettings.h"
#include "core/update/UpdateInstaller.h"
#include "core/update/WhatsNew.h"
#include "core/util/PortHolder.h"
#include "gui/panel/ContentView.h"
#include "gui/panel/DetailScrollArea.h"
#include "gui/panel/QuestionOptionsView.h"
#include "gui/panel/SendTextField.h"
#include "gui/panel/SessionsSectionView.h"
#include "support/AnotherUsersPort.h"
#include "support/QuietAgentTerminal.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// One store with its own queue, defaults and home folder, and the actions that work on them. The
// terminal is declared before the actions because members are built in that order and the actions
// are given it.
struct Scene : test::StoreEnvironment {
    test::QuietAgentTerminal terminal;
    PanelActions actions{store, queue, [] {}, terminal};

    // Puts a permission request into the store as if an agent had just asked. The input must be a
    // JSON object whose values AnyCodable can decode, since the result is dereferenced unchecked.
    // The answer goes to a callback that drops it: nobody is waiting here.
    std::shared_ptr<PendingRequest> request(const std::string& session, const std::string& cwd,
                                            const std::string& tool, const json& input,
                                            bool suggestions = false, const std::string& transcript = "") {
        std::map<std::string, AnyCodable> toolInput;
        for (const auto& [key, value] : input.items())
            toolInput.emplace(key, *AnyCodable::decode(value));
        // Left unset without suggestions, which is not the same as an empty list.
        std::optional<std::vector<AnyCodable>> offered;
        if (suggestions)
            offered = std::vector<AnyCodable>{*AnyCodable::decode(
                json{{"type", "addRules"},
                     {"behavior", "allow"},
                     {"destination", "localSettings"},
                     {"rules", json::array({{{"toolName", tool}, {"ruleContent", "npm test:*"}}})}})};
        // The id is made of session and tool, for example "req-s1Bash", so two requests of one
        // session with the same tool would share an id. The time comes from the scene's queue, so
        // advancing that queue ages the request.
        auto made =
            std::make_shared<PendingRequest>("req-" + session + tool, session, cwd, tool, toolInput,
                                             transcript, offered, queue.now(), [](const HookResponse&) {});
        store.addRequest(made);
        return made;
    }

    // Adds a notification stamped with the queue's time. Its id joins session and type, as in
    // "n-s2stop", so a scene that needs two from one session has to give them different types.
    void notify(const std::string& session, const std::string& cwd, const std::string& type,
                const std::string& message, const std::string& transcript = "") {
        store.addNotification(NotificationEntry{"n-" + session + type, session, cwd, type, message, "",
                                                transcript, queue.now()});
    }

    // Writes the records as JSON Lines, one object to a line, and returns the path. The stream is
    // closed on leaving the function, so the file is complete before a request or notification can
    // refer to it.
    std::string transcript(const std::vector<json>& records) {
        const auto path = home.path() / ("t" + std::to_string(++files) + ".jsonl");
        std::ofstream out(path);
        for (const auto& record : records)
            out << record.dump() << '\n';
        return path.string();
    }

    // Raised before use, so the first file of a scene is t1.jsonl and a second would not overwrite
    // it.
    int files = 0;
};

// The timestamp is fixed, so the transcript is the same in every run.
json userText(const std::string& text) {
    return {{"type", "user"},
            {"timestamp", "2026-12-15T10:00:00.000Z"},
            {"message", {{"role", "user"}, {"content", text}}}};
}

// Here the content is a list of typed parts, unlike the plain string of the user's record.
// json::array is spelled out because nlohmann's brace lists turn into an object when all their
// elements look like key and value pairs.
json assistantText(const std::string& text) {
    return {
        {"type", "assistant"},
        {"timestamp", "2026-12-15T10:00:05.000Z"},
        {"message", {{"role", "assistant"}, {"content", json::array({{{"type", "text"}, {"text", text}}})}}}};
}

// Option 2 has no description and stands for an answer in the user's own words; the free-text
// scene clicks it by that index, so keep the order.
const json kQuestionsSingle = {
    {"questions",
     json::array(
         {{{"question", "Which database should the service use?"},
           {"header", "Storage"},
           {"multiSelect", false},
           {"options", json::array({
                           {{"label", "PostgreSQL"}, {"description", "Relational, already in production"}},
                           {{"label", "SQLite"}, {"description", "One file, no server"}},
                           {{"label", "Type something else"}},
                       })}}})}};

// Options with and without a description are mixed to show both kinds of row. The scene that uses
// this clicks options 0 and 2.
const json kQuestionsMulti = {
    {"questions",
     json::array({{{"question", "Which checks should run before every commit?"},
                   {"header", "Checks"},
                   {"multiSelect", true},
                   {"options", json::array({
                                   {{"label", "Unit tests"}, {"description", "ctest, about 2 s"}},
                                   {{"label", "clang-format"}},
                                   {{"label", "Sanitizers"}, {"description", "slow: 6 minutes"}},
                               })}}})}};

}  // namespace

// Works through the scenes one after another, each in a block with a Scene of its own, so that
// nothing put into one store shows up in the next picture. A failed picture does not stop the
// rest; it makes the result false.
bool renderPanelScenes(const QString& folder, const QString& suffix, BodyStyleSettings& settings,
                       const std::function<bool(QWidget*, const QString&)>& render) {
    bool ok = true;
    // Shows a new panel over the scene's store and saves its picture. Whatever the scene needs in
    // the store goes in before the call, while `prepare` is for what needs a live view, such as
    // clicks, typing and scrolling.
    const auto draw = [&](Scene& scene, const QString& name,
                          const std::function<void(ContentView&)>& prepare = {}, bool firstRun = false) {
        // Has to be set before the view is built. The first-run scene leaves it out to get the
        // panel of a user who has not finished the setup.
        if (!firstRun)
            scene.defaults.set("hasCompletedSetup", true);
        auto* view = new ContentView(scene.actions, scene.queue, settings);
        view->setFixedSize(900, 620);
        view->show();
        view->contentShown();
        // Lets the view build and lay out its content, so that `prepare` can find the child
        // widgets and their real sizes.
        QApplication::processEvents();
        if (prepare)
            prepare(*view);
        // Handles the events that `prepare` caused, so that the picture shows their effect.
        QApplication::processEvents();
        // The &= still calls render after an earlier failure, where a && would skip it. The state
        // "empty" with the suffix "x" becomes panel-empty-x.png.
        ok &= render(view, folder + "/panel-" + name + "-" + suffix + ".png");
    };

    {
        Scene scene;
        draw(scene, "empty");
    }
    {
        Scene scene;
        draw(scene, "first-run", {}, true);
    }
    {
        Scene scene;
        UpdateInstaller installer(scene.defaults, scene.queue, {}, {}, [] {});
        // The update and a notification are both in the store, so the banner is drawn together
        // with an entry and not over an empty panel.
        scene.store.setAvailableUpdate(UpdateSource::UpdateInfo{
            "1.9.13", 43, "A faster panel for long plans, and What's New after every update."});
        scene.notify("s2", "/home/ana/src/site", "stop", "Done: the **sitemap** is regenerated.");
        draw(scene, "update-banner",
             [&](ContentView& view) { view.setUpdateInstaller(&installer, [](const std::string&) {}); });
    }
    {
        Scene scene;
        const PortHolder holder = test::anotherUsersPort("bob", "127.0.0.1:19485");
        // The holder is set on the store directly, so the alarm shows without a server here having
        // to fail on a port.
        scene.store.setForeignPortHolder(holder);
        draw(scene, "port-alarm");
    }
    {
        Scene scene;
        WhatsNew whatsNew(scene.defaults, KESTRINE_CHANGELOG);
        draw(scene, "whats-new", [&](ContentView& view) {
            view.setWhatsNew(&whatsNew);
            // draw called contentShown before this callback, when the view had no WhatsNew yet, so
            // it is called again now that there is one.
            view.contentShown();
        });
    }
    {
        Scene scene;
        scene.store.trackSession("6f1c0e2a-77aa-4b1e-9c0e-1f2e3d4c5b6a", "/home/ana/src/billing",
                                 "Add the VAT report");
        // This session has no prompt to be named after, and the rename below gives it a name. The
        // other one keeps its prompt, so both kinds of row are drawn.
        scene.store.trackSession("0b9e4c1d-1111-4f00-8888-222233334444", "/home/ana/src/site", std::nullopt);
        scene.store.renameSession("0b9e4c1d-1111-4f00-8888-222233334444", "Website");
        draw(scene, "empty-sessions");
    }
    {
        // More agents than rows: the sessions list scrolls, beside the entries and alone.
        Scene scene;
        // Twelve sessions, with ids such as "s-billing" made from the project's name.
        for (const char* project : {"billing", "site", "api", "docs", "mobile", "infra", "search", "auth",
                                    "ledger", "reports", "admin", "cli"})
            scene.store.trackSession(std::string("s-") + project, std::string("/home/ana/src/") + project,
                                     std::string("Fix the flaky tests in ") + project);
        draw(scene, "many-sessions");
        // The id is that of the "site" session tracked above, so the entry belongs to a row
        // already in the list. The second draw opens a new view on the same store, now with the
        // entry in it.
        scene.notify("s-site", "/home/ana/src/site", "stop", "Done: the **sitemap** is regenerated.");
        draw(scene, "many-sessions-with-entry");
    }
    {
        Scene scene;
        scene.notify("s2", "/home/ana/src/site", "stop", "Done: the **sitemap** is regenerated.");
        const std::string transcript = scene.transcript(
            {userText("Run the test suite and fix what fails"), assistantText("Running `npm test` now.")});
        // The request below uses the same id, so it belongs to this tracked session, while the
        // notification of s2 gives the panel a second entry.
        scene.store.trackSession("s1", "/home/ana/src/billing", "Run the test suite and fix what fails");
        // The `true` adds a proposed rule to the request, which the other requests here go
        // without.
        scene.request(
            "s1", "/home/ana/src/billing", "Bash",
            {{"command", "npm test -- --runInBand"}, {"description", "Run the **test suite** once"}}, true,
            transcript);
        draw(scene, "request");
    }
    {
        Scene scene;
        // The three bytes are U+202E, the right-to-left override, which makes text after it
        // display in reverse: "~ fr- mr" would read as "rm -rf ~". The scene shows how the panel
        // draws such a command.
        scene.request("s1", "/home/ana/src/billing", "Bash",
                      {{"command",
                        "echo \xE2\x80\xAE"
                        "~ fr- mr"},
                       {"description", "Clean up"}});
        // Moves the virtual clock 250 seconds past the time stamped on the request, without
        // waiting. It has to come after the request, or the request would be stamped with the
        // later time and look new.
        scene.queue.advance(250s);
        draw(scene, "countdown-red");
    }
    {
        Scene scene;
        scene.request("s1", "/home/ana/src/billing", "AskUserQuestion", kQuestionsSingle);
        draw(scene, "question-single");
    }
    {
        Scene scene;
        scene.request("s1", "/home/ana/src/billing", "AskUserQuestion", kQuestionsMulti);
        draw(scene, "question-multi", [](ContentView& view) {
            auto* form = view.findChild<QuestionOptionsView*>();
            form->clickOption(0, 0);
            form->clickOption(0, 2);
        });
    }
    {
        Scene scene;
        // The same question as in question-single, but with its option 2, "Type something else",
        // clicked.
        scene.request("s1", "/home/ana/src/billing", "AskUserQuestion", kQuestionsSingle);
        draw(scene, "question-free-text",
             [](ContentView& view) { view.findChild<QuestionOptionsView*>()->clickOption(0, 2); });
    }
    {
        Scene scene;
        json planRecord = userText("Plan the VAT report");
        // userText writes no version, so it is added to the record here.
        planRecord["version"] = "2.1.347";
        const std::string transcript = scene.transcript({planRecord});
        // `false` is the default for suggestions and is written out only to reach the transcript
        // parameter behind it.
        scene.request("s1", "/home/ana/src/billing", "ExitPlanMode",
                      {{"plan",
                        "# VAT report\n\n1. Add `vat_rate` to the **invoice** model\n2. Sum per country\n"
                        "3. Export as CSV\n\n- tests for each country\n- no change to old invoices"},
                       {"planFilePath", "/home/ana/.claude/plans/vat-report.md"}},
                      false, transcript);
        draw(scene, "plan");
    }
    {
        // A plan long enough to be measured from its fonts and laid out only as far as it is drawn,
        // scrolled to its end: its last item must end where its box does.
        Scene scene;
        std::string plan = "# Migrate the billing service\n\n";
        // Gives about 59,000 characters of Markdown. The numbers run up to 1500, so the picture is
        // right when inv_1500 is the last item at the bottom.
        for (int item = 1; item <= 1500; ++item)
            plan += "- Move `inv_" + std::to_string(item) + "` to the **new** ledger\n";
        scene.request("s1", "/home/ana/src/billing", "ExitPlanMode", {{"plan", plan}});
        draw(scene, "plan-long-end", [](ContentView& view) {
            // The maximum is read here and not earlier because the scroll range is known only once
            // the view has been laid out at its size.
            QScrollBar* bar = view.findChild<DetailScrollArea*>()->verticalScrollBar();
            bar->setValue(bar->maximum());
        });
    }
    {
        Scene scene;
        // The three numbered choices stand in the transcript alone; the notification's message is
        // just the general line about waiting.
        const std::string transcript = scene.transcript(
            {userText("The import is slow"), assistantText("I found two ways to speed up the import. Which "
                                                           "one should I take?\n\n1. Batch the inserts\n2. "
                                                           "Drop the indexes during the import\n3. Both")});
        scene.notify("s1", "/home/ana/src/billing", "idle_prompt", "Claude is waiting for your input",
                     transcript);
        draw(scene, "notification-options");
    }
    {
        Scene scene;
        const std::string transcript = scene.transcript(
            {userText("Regenerate the sitemap"), assistantText("Done: the **sitemap** is regenerated.")});
        // The message ends in "412 pages" and the transcript's last text does not, so the picture
        // tells which of the two was drawn.
        scene.notify("s2", "/home/ana/src/site", "stop", "Done: the **sitemap** is regenerated, 412 pages.",
                     transcript);
        draw(scene, "stop-follow-up");
    }
    {
        // A reply the agent's prompt would run as a shell command, after its first Return.
        Scene scene;
        scene.notify("s2", "/home/ana/src/site", "idle_prompt", "Claude is waiting for your input");
        draw(scene, "reply-command", [](ContentView& view) {
            auto* field = view.findChild<SendTextField*>();
            field->editor()->setPlainText("!rm -rf build");
            // The event can live on the stack because sendEvent delivers it before returning and
            // does not take ownership; postEvent would need one from the heap. Sending it straight
            // to the editor also means that the field needs no keyboard focus.
            QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(field->editor(), &returnKey);
        });
    }
    {
        // A reply on its way: this terminal never answers, so the reply stays there, sending.
        Scene scene;
        scene.notify("s2", "/home/ana/src/site", "idle_prompt", "Claude is waiting for your input");
        draw(scene, "reply-sending", [](ContentView& view) {
            auto* field = view.findChild<SendTextField*>();
            // Without a leading "!" the reply is an ordinary prompt, and a single Return sends it.
            field->editor()->setPlainText("Run the tests again");
            QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(field->editor(), &returnKey);
        });
    }
    {
        Scene scene;
        scene.notify("s2", "/home/ana/src/site", "idle_prompt", "Claude is waiting for your input");
        scene.store.trackSession("s3", "/home/ana/src/billing", "Add the VAT report");
        draw(scene, "renaming", [](ContentView& view) {
            // Renaming is started first, so that the text goes into the field opened for s3. The
            // id must be one tracked above.
            view.sessionsSection()->startRenaming("s3");
            view.sessionsSection()->renameField()->setText("Billing (VAT)");
        });
    }
    return ok;
}

}  // namespace kestrine
