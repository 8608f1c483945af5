/*
 * Checks which terminal details are accepted from an agent's environment variables. A fully valid
 * environment is read first and compared as a whole; then one variable at a time is replaced by a
 * bad value, and the matching field must come back empty while the others survive. Real socket
 * files are needed because a path counts only if a socket is found there.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "core/terminal/AgentIdentityReader.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

// A listening Unix socket of this user, as a tmux, kitty or WezTerm server makes one.
class UnixSocket {
public:
    // Binding is what creates the socket file. The address is zeroed and the copy stops one byte
    // short, so the path stays null-terminated; a path too long for it would be cut.
    explicit UnixSocket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Closing the descriptor does not delete the socket file, which stays in the temporary
    // directory.
    ~UnixSocket() { ::close(fd_); }
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

TEST(AgentIdentityReader, KeepsOnlyValuesOfTheRightShape) {
    test::TempHome home;
    const std::string socket = (home.path() / "server").string();
    UnixSocket server(socket);
    ASSERT_TRUE(server.bound());
    // This file exists, so a refusal of its path is due to its kind and not to its absence.
    const std::string plainFile = home.write("not-a-socket", "").string();

    // TMUX holds a path and two numbers, of which only the path is kept. PATH is there as a
    // variable that leaves no mark on the identity.
    const std::map<std::string, std::string> genuine = {
        {"TMUX", socket + ",4711,0"}, {"TMUX_PANE", "%12"},
        {"KITTY_WINDOW_ID", "3"},     {"KITTY_LISTEN_ON", "unix:" + socket},
        {"WEZTERM_PANE", "7"},        {"WEZTERM_UNIX_SOCKET", socket},
        {"WINDOWID", "60817414"},     {"TERM_PROGRAM", "WezTerm"},
        {"PATH", "/usr/bin"},
    };
    const AgentIdentity identity = AgentIdentityReader::fromEnvironment(812, "/dev/pts/4", genuine);
    AgentIdentity expected;
    expected.pid = 812;
    expected.tty = "/dev/pts/4";
    expected.tmuxSocket = socket;
    expected.tmuxPane = "%12";
    expected.kittyWindowId = "3";
    expected.kittyListenOn = "unix:" + socket;
    expected.weztermPane = "7";
    expected.weztermSocket = socket;
    expected.windowId = "60817414";
    expected.termProgram = "WezTerm";
    EXPECT_EQ(identity, expected);
    // The text names panes and windows but leaves out the socket paths.
    EXPECT_EQ(identity.describe(),
              "pid 812, /dev/pts/4, tmux pane %12, kitty window 3, WezTerm pane 7, "
              "X11 window 60817414, WezTerm");

    // Each forged or malformed value is left out on its own; the rest of the identity stands.
    struct Case {
        const char* name;
        const char* variable;
        std::string value;
        // A pointer to member, so each row can say which optional field has to be empty.
        std::optional<std::string> AgentIdentity::*field;
    };
    // The field checked need not be the one the variable fills: with a plain file in TMUX the pane
    // is dropped too, though "%12" itself is well formed.
    const Case forged[] = {
        {"a pane that is more than %N", "TMUX_PANE", "%1; kill-server", &AgentIdentity::tmuxPane},
        {"a pane without its sigil", "TMUX_PANE", "12", &AgentIdentity::tmuxPane},
        {"a tmux socket that is a plain file", "TMUX", plainFile + ",1,0", &AgentIdentity::tmuxPane},
        {"a tmux socket that is not there", "TMUX", socket + "-gone,1,0", &AgentIdentity::tmuxSocket},
        {"a relative tmux socket", "TMUX", "server,1,0", &AgentIdentity::tmuxSocket},
        {"a tmux value without its numbers", "TMUX", socket, &AgentIdentity::tmuxSocket},
        {"a kitty window that is not a number", "KITTY_WINDOW_ID", "3 --match all",
         &AgentIdentity::kittyWindowId},
        {"kitty on a TCP address", "KITTY_LISTEN_ON", "tcp:10.0.0.1:5000", &AgentIdentity::kittyListenOn},
        {"kitty on someone's file", "KITTY_LISTEN_ON", "unix:" + plainFile, &AgentIdentity::kittyListenOn},
        {"a WezTerm pane that is not a number", "WEZTERM_PANE", "-1", &AgentIdentity::weztermPane},
        {"a WezTerm socket that is a plain file", "WEZTERM_UNIX_SOCKET", plainFile,
         &AgentIdentity::weztermSocket},
        {"a window id with letters", "WINDOWID", "0x3a00006", &AgentIdentity::windowId},
        {"a window id too long for X", "WINDOWID", "123456789012", &AgentIdentity::windowId},
        {"a program name with a space", "TERM_PROGRAM", "x term", &AgentIdentity::termProgram},
        {"an empty program name", "TERM_PROGRAM", "", &AgentIdentity::termProgram},
    };
    for (const Case& c : forged) {
        // A fresh copy for each case, so one bad value cannot affect the next.
        std::map<std::string, std::string> environment = genuine;
        environment[c.variable] = c.value;
        const AgentIdentity read = AgentIdentityReader::fromEnvironment(812, "/dev/pts/4", environment);
        EXPECT_FALSE((read.*c.field).has_value()) << c.name;
        EXPECT_EQ(read.tty, "/dev/pts/4") << c.name;
        // The program name must survive each case except those that spoil TERM_PROGRAM itself.
        EXPECT_EQ(read.termProgram.has_value() || std::string(c.variable) == "TERM_PROGRAM", true) << c.name;
    }

    // A device outside /dev is no device.
    EXPECT_FALSE(AgentIdentityReader::fromEnvironment(1, "/dev/../tmp/x", {}).tty.has_value());
    // The check before this one shows that a prefix is not enough: "/dev/../tmp/x" begins with
    // /dev/ and still leads out of it.
    EXPECT_FALSE(AgentIdentityReader::fromEnvironment(1, "/tmp/pts", {}).tty.has_value());
    // Without tmux's own variable the pane alone means nothing.
    EXPECT_FALSE(
        AgentIdentityReader::fromEnvironment(1, std::nullopt, {{"TMUX_PANE", "%1"}}).tmuxPane.has_value());
}

}  // namespace
}  // namespace kestrine
