/*
 * Asks the running app to toggle its panel and turns each failure into a message and exit code 1.
 * run() supplies the real HTTP client, the listener table and the configured port; togglePanel()
 * takes them as parameters and sends through RunningApp. The answer is read in layers: who holds
 * the port, whether a request went out, whether it connected, and last the HTTP status.
 */
#include "app/cli/ToggleCommand.h"

#include <string>

#include "app/cli/RunningApp.h"
#include "core/prefs/HookPort.h"
#include "core/util/ProcListenerTable.h"
#include "net/CurlHttpClient.h"

namespace kestrine {
namespace {

int run(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
    if (!args.empty()) {
        err << "usage: kestrine toggle\n";
        return 2;
    }
    // Both objects must live until togglePanel() returns, since the RunningApp inside it holds
    // references to them.
    CurlHttpClient http;
    const ProcListenerTable table;
    return togglePanel(http, table, HookPort::current(), err);
}

}  // namespace

int togglePanel(HttpClient& http, const ListenerTable& table, unsigned short port, std::ostream& err) {
    // The running app accepts the request only with the token it shares with our hook entries, so
    // nothing but the user's own programs can open the panel; and the token goes to no one else.
    const RunningApp app(http, table, port);
    const RunningApp::Answer answer = app.post("/panel/toggle");
    const std::string address = app.address();
    // RunningApp::post() sends only for ourUser, so the other kinds must end here: further down
    // they would print an empty `problem`.
    switch (answer.holder.kind) {
        case PortHolder::Kind::otherUser:
            err << "kestrine toggle: " << answer.holder.headline() << " (a program listening on "
                << answer.holder.address << "), not by your Kestrine; your hook token was not sent. "
                << "Choose another Hook port in Kestrine's Settings > General\n";
            return 1;
        case PortHolder::Kind::unknown:
            err << "kestrine toggle: cannot read /proc/net/tcp to tell whose program listens on port " << port
                << "; your hook token was not sent\n";
            return 1;
        case PortHolder::Kind::nobody:
            err << "kestrine toggle: Kestrine is not running (nothing answers on " << address << ")\n";
            return 1;
        case PortHolder::Kind::ourUser:
            break;
    }
    // With the port ours, no response means the token could not be loaded, and `problem` says why.
    if (!answer.response) {
        err << "kestrine toggle: " << answer.problem << "\n";
        return 1;
    }
    const HttpClient::Response& response = *answer.response;
    // The listener may have gone between the look at the table and the request, hence the same
    // message as for nobody.
    if (!response.connected) {
        err << "kestrine toggle: Kestrine is not running (nothing answers on " << address << ")\n";
        return 1;
    }
    // Only 200 counts as success; a 204 would reach the last branch and print "HTTP 204".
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
