#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/util/Status.h"

namespace kestrine {

// The per-user secret that our hook entries send in the header "X-Kestrine-Token", so that the hook
// server answers only senders that could read the user's own files. 32 random bytes as hex, kept in
// $XDG_CONFIG_HOME/kestrine/hook-token with mode 0600. Never printed or logged.
class HookToken {
public:
    static constexpr const char* headerName = "X-Kestrine-Token";

    static std::filesystem::path path();

    // The token, created on first need. Fails only when the file can neither be read nor written.
    static Status loadOrCreate(std::string* token);

    // The token when the file holds a well-formed one; absent otherwise. Changes nothing on disk, so
    // that a status check can use it.
    static std::optional<std::string> load();
};

}  // namespace kestrine
