#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/util/Status.h"

namespace kestrine {

// One of Claude Code's JSON settings files. The installers read it whole, change only their own member
// or entries, and write it back pretty-printed with sorted keys. A file that exists but does not hold a
// JSON object is never overwritten: every change fails with an error that names the file, so that a
// hand-edited file with a typo is not replaced by one that holds only our entries.
class ClaudeSettingsFile {
public:
    explicit ClaudeSettingsFile(std::filesystem::path path);

    // ~/.claude/settings.json, Claude Code's user settings.
    static ClaudeSettingsFile user();
    // ~/.claude/settings.local.json, the user's local settings.
    static ClaudeSettingsFile local();

    const std::filesystem::path& path() const { return path_; }

    // The object in the file, or absent when there is no file (an empty file counts as absent: it has
    // nothing to lose). Fails when the file cannot be read or is not a JSON object.
    Status read(std::optional<nlohmann::json>* object) const;

    // What read() makes of `content`, the file's bytes, without reading the file.
    Status parse(const std::string& content, std::optional<nlohmann::json>* object) const;

    // For detection only: the object, absent on any failure.
    std::optional<nlohmann::json> readIfValid() const;

    // Creates the folder that holds the file (~/.claude) when it is missing.
    Status createFolder() const;

    // Writes the object atomically onto the real file behind a symbolic link, keeping an existing
    // file's mode; a new file, or one that carries the hook token, gets 0600. On failure the old
    // file is intact.
    Status write(const nlohmann::json& object) const;

    // The text write() puts in the file for `object`, without writing it.
    Status render(const nlohmann::json& object, std::string* text) const;

    // Deletes the file; a failure is ignored (the caller has nothing better to do with it).
    void remove() const;

    // Whether the path is a symbolic link (to a file kept in a dotfiles repository, say).
    bool isLink() const;

private:
    std::filesystem::path path_;
};

}  // namespace kestrine
