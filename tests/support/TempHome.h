#pragma once

#include <filesystem>
#include <string>

namespace kestrine::test {

// A temporary folder that stands in for the user's home for the life of a test: $HOME,
// $XDG_CONFIG_HOME and $XDG_STATE_HOME point into it, and everything is restored and removed after.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path configDir() const { return root_ / ".config"; }

    // Writes a file below the home folder (folders are created), returning its full path.
    std::filesystem::path write(const std::string& relative, const std::string& content) const;
    std::string read(const std::string& relative) const;

private:
    std::filesystem::path root_;
    std::string savedHome_, savedConfig_, savedState_;
    bool hadHome_ = false, hadConfig_ = false, hadState_ = false;
};

}  // namespace kestrine::test
