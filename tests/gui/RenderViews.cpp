// Draws the content views with representative text in light and dark, offscreen, into PNG files:
//   render_views <folder>
// For looking at the views while working on them; the tests check structure, not pixels.

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <iostream>

#include "PanelScenes.h"
#include "core/shortcut/GlobalShortcut.h"
#include "gui/content/ConversationContextView.h"
#include "gui/content/MarkdownText.h"
#include "gui/content/ToolInputView.h"
#include "gui/settings/SettingsContainerView.h"
#include "gui/settings/SettingsWindowController.h"
#include "gui/style/AppearanceController.h"
#include "gui/style/SymbolIcons.h"
#include "gui/style/Theme.h"
#include "support/RecordingHotKeyService.h"
#include "support/StoreEnvironment.h"

using namespace kestrine;

namespace {

// Each view that goes through `render` is fixed at this width and its height is worked out from
// it. The settings window is grabbed at its own size instead.
constexpr int kWidth = 560;

// Raw string, so line breaks, backticks and leading spaces reach the parser as typed. The three
// spaces before the nested bullets and the four inside the code block are part of the Markdown:
// indenting this text to suit the C++ would change the picture.
const char* const kMarkdown = R"(# Refactor plan
## Steps
The parser keeps **every** line it does not understand, and `parseTable` stays *pure*.
A second line of the same paragraph, with ***both*** and **bold `code` inside**.

1. Split `HookServer` into routes
2. Move the probes
   - keep the 1 MiB limit
   - answer **403** to browsers
- snake_case_names stay plain, and 3 * 4 = 12

---

```cpp
int main() {
    return run(argc, argv);  // a very long line that runs past the edge of the box and scrolls sideways
}
```

| File | Change | Lines |
|---|:-:|--:|
| HookServer.cpp | split | 120 |
| `Probes.cpp` | **moved** | 45 |
)";

// Puts the view into a window of its own with a 16 pixel border. The layout makes the view a child
// of the window, so whoever deletes the window deletes the view too.
QWidget* frame(QWidget* view) {
    auto* window = new QWidget;
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(view);
    return window;
}

// Takes over the window and deletes it, and with it the framed view, whether or not the file was
// written. The window must have a layout, because its height is asked from that.
bool render(QWidget* window, const QString& path) {
    window->setFixedWidth(kWidth);
    window->show();
    QApplication::processEvents();
    // The height is settled after a first pass at the fixed width, since wrapped text needs a
    // width before it has a height. The second round of events lets the views take up the new
    // height before the grab.
    window->setFixedHeight(window->layout()->totalHeightForWidth(kWidth));
    QApplication::processEvents();
    const bool saved = window->grab().save(path);
    std::cout << (saved ? "wrote " : "could not write ") << path.toStdString() << '\n';
    delete window;
    return saved;
}

// Turns a JSON object literal into the map the views take, one entry per key. Each decoded value
// is dereferenced without a check, so the literals must hold values that `AnyCodable::decode`
// accepts.
ToolInput toolInput(const nlohmann::json& object) {
    ToolInput result;
    for (const auto& [key, value] : object.items())
        result.emplace(key, *AnyCodable::decode(value));
    return result;
}

// The vector starts with three default messages and the fields are filled in afterwards, so a
// field not set here, such as `toolUses` of the first message, keeps its default.
std::vector<TranscriptMessage> conversation() {
    std::vector<TranscriptMessage> messages(3);
    messages[0].role = "user";
    messages[0].textContent = "The hook server answers 500 when the body is empty. Can you fix it?";
    messages[1].role = "assistant";
    messages[1].textContent = "I'll look at the **request decoding** first.";
    messages[1].toolUses = {{"", "Grep", ""}, {"", "Read", ""}};
    messages[2].role = "assistant";
    messages[2].textContent =
        "Found it: `decode` throws on an empty body. The fix:\n\n- answer **400**\n- log one line";
    messages[2].toolUses = {{"", "Edit", ""}};
    return messages;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
    // value already in the environment wins, which lets the views be drawn on a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fonts can be loaded once the application object exists, and the symbol font has to be there
    // before the first view is drawn.
    SymbolIcons::loadFont();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    // Creates parent folders as well and succeeds if the folder is already there. The result is
    // not looked at: a folder that cannot be made shows up as "could not write" for its pictures.
    QDir().mkpath(folder);

    // Never the user's own preferences.
    QTemporaryDir home;
    // `home` is declared before everything that uses the file in it, so the temporary folder is
    // removed last.
    AppDefaults defaults(std::filesystem::path(home.path().toStdString()) / "preferences.json");
    BodyStyleSettings settings(defaults);
    AppearanceController appearance;
    appearance.install(settings);

    bool ok = true;
    for (const auto mode : {BodyStyleSettings::Appearance::light, BodyStyleSettings::Appearance::dark}) {
        // Set before the views of this pass are built, so they are created under the appearance
        // that their file name states.
        settings.setAppearance(mode);
        const QString suffix = mode == BodyStyleSettings::Appearance::dark ? "dark" : "light";

        // `&=` rather than `&&` keeps going after a failure: every picture is still attempted, and
        // one that could not be written only turns the exit code to 1.
        ok &= render(frame(new MarkdownText(kMarkdown, Theme::font(TextStyle::body))),
                     folder + "/markdown-" + suffix + ".png");

        // Two tool views stacked in one picture. The inner margins are zero because `frame` adds
        // the border.
        auto* tools = new QWidget;
        auto* column = new QVBoxLayout(tools);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(20);
        column->addWidget(new ToolInputView(
            toolInput(
                {{"command", "cmake --build build --target kestrine_core -j2 && ctest --test-dir build"},
                 {"description", "Build the core and run the **unit tests**"}}),
            settings));
        column->addWidget(new ToolInputView(
            toolInput(
                {{"file_path", "/repo/docs/NOTES.md"},
                 {"content", "## Notes\n\nThe server binds **127.0.0.1** only.\n\n- one\n- two"},
                 {"todos", nlohmann::json::array({{{"content", "Fix decoding"}, {"status", "done"}}})}}),
            settings));
        ok &= render(frame(tools), folder + "/tool-input-" + suffix + ".png");

        // Forty lines for the script and forty bullets for the plan, such as `- step **7** of the
        // plan`, make both fields long for the picture named "capped".
        std::string script;
        for (int i = 1; i <= 40; ++i)
            script += "echo \"step " + std::to_string(i) + "\"\n";
        std::string plan;
        for (int i = 1; i <= 40; ++i)
            plan += "- step **" + std::to_string(i) + "** of the plan\n";
        ok &= render(frame(new ToolInputView(toolInput({{"command", script}, {"plan", plan}}), settings)),
                     folder + "/tool-input-capped-" + suffix + ".png");

        const auto messages = conversation();
        // The callback refers to `messages` instead of copying it. `render` deletes the view
        // before this pass ends, so the reference does not outlive the vector.
        auto* context =
            new ConversationContextView("/fixed", true, [&](const std::string&, int) { return messages; });
        ok &= render(frame(context), folder + "/conversation-" + suffix + ".png");

        {
            // The inner block gives each appearance a fresh environment. The controller is
            // declared last and so goes first, before the shortcut and stores it was given.
            test::StoreEnvironment environment;
            test::RecordingHotKeyService hotKeys;
            GlobalShortcut shortcut(environment.defaults, environment.queue, &hotKeys);
            // Takes the outer `settings`, whose appearance the loop has just set, not one built on
            // `environment.defaults`.
            SettingsContext context{environment.store,  environment.defaults, settings,
                                    environment.sounds, environment.queue,    &shortcut,
                                    "/usr/bin/kestrine"};
            SettingsWindowController controller(context);
            controller.showSettings();
            // The names follow the tab indexes passed to `selectTab`, so a reordered tab would end
            // up in a file with the wrong name.
            const char* const names[] = {"general", "notifications", "appearance", "miscellaneous"};
            for (int tab = 0; tab < 4; ++tab) {
                controller.container()->selectTab(tab);
                QApplication::processEvents();
                const QString path = folder + "/settings-" + names[tab] + "-" + suffix + ".png";
                // Not done through `render`, which would delete the window that the next tab still
                // needs.
                const bool saved = controller.window()->grab().save(path);
                std::cout << (saved ? "wrote " : "could not write ") << path.toStdString() << '\n';
                ok &= saved;
            }
        }

        // The callback deletes each view after grabbing it, so the caller must not touch or delete
        // the view afterwards.
        ok &= renderPanelScenes(folder, suffix, settings, [](QWidget* view, const QString& path) {
            const bool saved = view->grab().save(path);
            std::cout << (saved ? "wrote " : "could not write ") << path.toStdString() << '\n';
            delete view;
            return saved;
        });
    }
    return ok ? 0 : 1;
}
