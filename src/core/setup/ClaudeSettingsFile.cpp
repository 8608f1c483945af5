#include "core/setup/ClaudeSettingsFile.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "core/util/AtomicFile.h"
#include "core/util/Paths.h"

namespace kestrine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest is for people.
std::string withoutExceptionId(const std::string& what) {
    if (what.rfind("[json.exception.", 0) == 0) {
        if (const auto end = what.find("] "); end != std::string::npos)
            return what.substr(end + 2);
    }
    return what;
}

bool isBlank(const std::string& text) {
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
    object->reset();
    Status readError = Status::success();
    const std::optional<std::string> content = AtomicFile::read(path_, &readError);
    if (!content)
        return readError;
    if (isBlank(*content))
        return Status::success();

    json parsed;
    try {
        parsed = json::parse(*content);
    } catch (const json::exception& error) {
        // Any error, not only a syntax error: a number beyond a double ("1e400", which JavaScript
        // readers accept) is an out_of_range, and the file is just as unusable to us.
        return Status::failure(path_.string() + " is not valid JSON (" + withoutExceptionId(error.what()) +
                               "); fix or remove it first, it was left unchanged");
    }
    if (!parsed.is_object()) {
        return Status::failure(path_.string() + " is not a valid settings file (its top level is " +
                               std::string(parsed.type_name()) +
                               ", not a JSON object); fix or remove it first, it was left unchanged");
    }
    *object = std::move(parsed);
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
    if (ec)
        return Status::failure("Could not create " + folder.string() + ": " + ec.message());
    return Status::success();
}

Status ClaudeSettingsFile::write(const json& object) const {
    if (Status created = createFolder(); !created)
        return created;
    std::string text;
    try {
        text = object.dump(2) + "\n";
    } catch (const json::exception& error) {
        return Status::failure("Could not write " + path_.string() + ": " + withoutExceptionId(error.what()));
    }
    return AtomicFile::write(path_, text, 0600);
}

void ClaudeSettingsFile::remove() const {
    std::error_code ec;
    fs::remove(path_, ec);
}

}  // namespace kestrine
