#include "app/cli/ToggleCommand.h"

#include <chrono>
#include <string>

#include "core/util/HookToken.h"
#include "core/util/HttpClient.h"
#include "net/CurlHttpClient.h"

namespace kestrine {
namespace {

// Where the app serves its hooks.
constexpr unsigned short appPort = 19485;

int run(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
    if (!args.empty()) {
        err << "usage: kestrine toggle\n";
        return 2;
    }
    CurlHttpClient http;
    return togglePanel(http, appPort, err);
}

}  // namespace

int togglePanel(HttpClient& http, unsigned short port, std::ostream& err) {
    const std::string address = "127.0.0.1:" + std::to_string(port);
    // The running app accepts the request only with the token it shares with our hook entries, so
    // nothing but the user's own programs can open the panel.
    std::string token;
    if (const Status loaded = HookToken::loadOrCreate(&token); !loaded) {
        err << "kestrine toggle: " << loaded.message() << "\n";
        return 1;
    }
    const auto response = http.post("http://" + address + "/panel/toggle", "",
                                    {{HookToken::headerName, token}}, std::chrono::seconds(5));
    if (!response.connected) {
        err << "kestrine toggle: Kestrine is not running (nothing answers on " << address << ")\n";
        return 1;
    }
    if (response.status == 200)
        return 0;
    if (response.status == 401) {
        err << "kestrine toggle: the Kestrine on " << address
            << " refused the request: it does not run with this user's hook token\n";
    } else if (response.status == 404) {
        err << "kestrine toggle: the program on " << address
            << " does not know this request (an older Kestrine, or another program)\n";
    } else {
        err << "kestrine toggle: the program on " << address << " refused the request (HTTP "
            << response.status << ")\n";
    }
    return 1;
}

Command makeToggleCommand() {
    return Command{"toggle", "toggle",
                   "open or close the running app's panel (bind it to a desktop shortcut)", run};
}

}  // namespace kestrine
