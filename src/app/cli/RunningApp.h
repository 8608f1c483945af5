#pragma once

#include <optional>
#include <string>

#include "core/util/HttpClient.h"
#include "core/util/PortHolder.h"

namespace kestrine {

class ListenerTable;

// The Kestrine of this user that serves the hook port, asked to act with the user's hook token. The
// request goes out only when every listener on the port's loopback addresses is this user's: the
// token lets its holder post hooks, and whoever listens could answer them.
class RunningApp {
public:
    struct Answer {
        PortHolder holder;
        // The app's answer; nothing when nothing was sent (the port is not ours, or the token could
        // not be read, which `problem` then says).
        std::optional<HttpClient::Response> response;
        std::string problem;
    };

    RunningApp(HttpClient& http, const ListenerTable& table, unsigned short port);

    // POSTs `path` ("/panel/toggle", "/panel/show") to 127.0.0.1 on the port.
    Answer post(const std::string& path) const;
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    HttpClient& http_;
    const ListenerTable& table_;
    unsigned short port_;
};

}  // namespace kestrine
