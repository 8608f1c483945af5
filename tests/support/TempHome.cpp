/*
 * Creates a unique folder, saves three environment variables and points them into it; the
 * destructor puts them back before deleting the folder. The environment belongs to the whole
 * process, so overlapping homes must end in reverse order.
 */
#include "support/TempHome.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrine::test {
namespace fs = std::filesystem;
namespace {

// `had` tells an unset variable from an empty one: HOME="" is later restored as "", an unset HOME
// is removed again.
void save(const char* name, std::string* value, bool* had) {
    const char* current = std::getenv(name);
    *had = current != nullptr;
    if (current)
        *value = current;
}

void restore(const char* name, const std::string& value, bool had) {
    if (had) {
        ::setenv(name, value.c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

}  // namespace

TempHome::TempHome() {
    // mkdtemp() replaces the XXXXXX in place, so the string must be writable.
    std::string pattern = (fs::temp_directory_path() / "kestrine-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    save("HOME", &savedHome_, &hadHome_);
    save("XDG_CONFIG_HOME", &savedConfig_, &hadConfig_);
    save("XDG_STATE_HOME", &savedState_, &hadState_);
    ::setenv("HOME", root_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / ".config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root_ / ".local/state").c_str(), 1);
}

TempHome::~TempHome() {
    restore("HOME", savedHome_, hadHome_);
    restore("XDG_CONFIG_HOME", savedConfig_, hadConfig_);
    restore("XDG_STATE_HOME", savedState_, hadState_);
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so that everything goes.
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are skipped because changing permissions follows them and could alter a folder
        // outside the home.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The iterator visits only what lies below root_, so root_ needs its own call.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

fs::path TempHome::write(const std::string& relative, const std::string& content) const {
    const fs::path file = root_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

// A file that cannot be opened reads as empty.
std::string TempHome::read(const std::string& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace kestrine::test
