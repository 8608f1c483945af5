/*
 * Reads and writes one JSON settings file whole. Reading goes from raw bytes through parse(),
 * which separates three outcomes: an object, nothing there (success with no object), and a failure
 * that names the file. Writing makes the folder, renders the text and only then replaces the file,
 * so an error in an earlier step leaves the old content alone. Callers must check the status of
 * read() before they write, since an absent object alone does not tell a missing file from a
 * broken one.
 */
#include "core/setup/ClaudeSettingsFile.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "core/util/AtomicFile.h"
#include "core/util/BoundedJson.h"
#include "core/util/HookToken.h"
#include "core/util/Paths.h"

namespace kestrine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

bool isBlank(const std::string& text) {
    // The cast matters: isspace is undefined for negative values, which bytes above 127 are where
    // char is signed. Empty text counts as blank.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

}  // namespace

ClaudeSettingsFile::ClaudeSettingsFile(fs::path path) : path_(std::move(path)) {}

ClaudeSettingsFile ClaudeSettingsFile::user() {
    return ClaudeSettingsFile(Paths::claudeDir() / "settings.json");
}

ClaudeSettingsFile ClaudeSettingsFile::local() {
    return ClaudeSettingsFile(Paths::claudeDir() / "settings.local.json");
}

Status ClaudeSettingsFile::read(std::optional<json>* object) const {
    // Cleared first, so that a failure never leaves the caller with an object from an earlier
    // read.
    object->reset();
    Status readError = Status::success();
    const std::optional<std::string> content = AtomicFile::read(path_, &readError);
    // With no file the status is still success; the empty object is what tells the caller.
    if (!content)
        return readError;
    return parse(*content, object);
}

Status ClaudeSettingsFile::parse(const std::string& content, std::optional<json>* object) const {
    object->reset();
    if (isBlank(content))
        return Status::success();

    // Any error, not only a syntax error: a number beyond a double ("1e400", which JavaScript readers
    // accept) or nesting too deep to edit safely leaves the file just as unusable to us.
    std::string error;
    std::optional<json> parsed = BoundedJson::parse(content, &error);
    if (!parsed) {
        return Status::failure(path_.string() + " is not valid JSON (" + error +
                               "); fix or remove it first, it was left unchanged");
    }
    if (!parsed->is_object()) {
        return Status::failure(path_.string() + " is not a valid settings file (its top level is " +
                               std::string(parsed->type_name()) +
                               ", not a JSON object); fix or remove it first, it was left unchanged");
    }
    *object = std::move(*parsed);
    return Status::success();
}

std::optional<json> ClaudeSettingsFile::readIfValid() const {
    std::optional<json> object;
    if (!read(&object))
        return std::nullopt;
    return object;
}

Status ClaudeSettingsFile::createFolder() const {
    const fs::path folder = path_.parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The error code is checked rather than the returned bool, which is also false when the folder
    // already exists.
    if (ec)
        return Status::failure("Could not create " + folder.string() + ": " + ec.message());
    return Status::success();
}

Status ClaudeSettingsFile::write(const json& object) const {
    if (Status created = createFolder(); !created)
        return created;
    std::string text;
    if (Status rendered = render(object, &text); !rendered)
        return rendered;
    // The hook token lets whoever reads it answer permission requests: a file that carries it is the
    // owner's alone, whatever mode it had.
    const bool carriesToken = text.find(HookToken::headerName) != std::string::npos;
    // With the token in the text, keepMode is false and 0600 replaces even a wider existing mode;
    // without it, 0600 is only for a new file.
    return AtomicFile::write(path_, text, {.mode = 0600, .keepMode = !carriesToken});
}

Status ClaudeSettingsFile::render(const json& object, std::string* text) const {
    // dump() throws on a string that is not valid UTF-8. `text` is assigned only after it
    // succeeds, so on failure it keeps its old value.
    try {
        *text = object.dump(2) + "\n";
    } catch (const json::exception& error) {
        return Status::failure("Could not write " + path_.string() + ": " + BoundedJson::describe(error));
    }
    return Status::success();
}

void ClaudeSettingsFile::remove() const {
    std::error_code ec;
    // The error code overload does not throw. On a symbolic link it deletes the link, not the file
    // behind it, which is why disable() asks isLink() first.
    fs::remove(path_, ec);
}

bool ClaudeSettingsFile::isLink() const {
    std::error_code ec;
    // symlink_status() does not follow the link, so a link whose target is gone still counts; a
    // missing path gives false.
    return fs::is_symlink(fs::symlink_status(path_, ec));
}

}  // namespace kestrine
