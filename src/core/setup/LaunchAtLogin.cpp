#include "core/setup/LaunchAtLogin.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/util/AtomicFile.h"
#include "core/util/Paths.h"
#include "core/util/Utf8.h"

namespace kestrine {
namespace fs = std::filesystem;

namespace {

// The program as one argument of an Exec line. Inside double quotes a backslash goes before `"`, `` ` ``,
// `$` and `\`; then the line, like every string value of the file, has each backslash doubled; and a
// literal `%` is written `%%`, since a single one starts a field code.
std::string execArgument(const std::string& program) {
    std::string quoted = "\"";
    for (const char c : program) {
        switch (c) {
            case '"':
            case '`':
            case '$':
                quoted += "\\\\";  // \" once quoted, \\" once the backslash is doubled
                quoted += c;
                break;
            case '\\':
                quoted += "\\\\\\\\";
                break;
            case '%':
                quoted += "%%";
                break;
            default:
                quoted += c;
        }
    }
    return quoted + "\"";
}

// Why `program` cannot be named by an Exec line, or none when it can.
std::optional<std::string> unusableProgram(const fs::path& program) {
    const std::string& name = program.native();
    if (!program.is_absolute())
        return "it is not an absolute path";
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return "its name contains a line break or another control character";
    if (!Utf8::isValid(name))
        return "its name is not valid UTF-8";
    return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Whether the entry's [Desktop Entry] group turns it off, as the session would read it: Hidden=true
// deletes it, X-GNOME-Autostart-enabled=false disables it. Keys of other groups do not count.
bool turnedOff(std::string_view text) {
    bool inMainGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "Hidden" && (value == "true" || value == "1"))
            return true;
        if (key == "X-GNOME-Autostart-enabled" && (value == "false" || value == "0"))
            return true;
    }
    return false;
}

}  // namespace

fs::path LaunchAtLogin::entryPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative value is invalid and must be ignored, as every session does.
    const fs::path base =
        config && fs::path(config).is_absolute() ? fs::path(config) : Paths::home() / ".config";
    return base / "autostart" / "kestrine.desktop";
}

bool LaunchAtLogin::isEnabled() {
    const std::optional<std::string> text = AtomicFile::read(entryPath());
    return text && !turnedOff(*text);
}

std::string LaunchAtLogin::entryText(const fs::path& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kestrine\n"
           "Comment=Answer Claude Code's permission requests from the tray\n"
           "Exec=" +
           execArgument(program.native()) +
           "\n"
           "Icon=kestrine\n"
           "Terminal=false\n"
           "Categories=Development;\n";
}

Status LaunchAtLogin::enable(const fs::path& program) {
    if (const std::optional<std::string> reason = unusableProgram(program))
        return Status::failure("Could not start " + program.string() + " at login: " + *reason);
    const fs::path path = entryPath();
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        return Status::failure("Could not create " + path.parent_path().string() + ": " + ec.message());
    return AtomicFile::write(path, entryText(program), {.mode = 0644});
}

Status LaunchAtLogin::disable() {
    const fs::path path = entryPath();
    std::error_code ec;
    fs::remove(path, ec);
    if (ec)
        return Status::failure("Could not remove " + path.string() + ": " + ec.message());
    return Status::success();
}

}  // namespace kestrine
