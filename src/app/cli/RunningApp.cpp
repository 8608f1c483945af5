/*
 * Looks up who holds the port before it loads the token or sends anything. Each early return
 * leaves `response` empty; `problem` is filled only when loading the token failed.
 */
#include "app/cli/RunningApp.h"

#include <chrono>

#include "core/util/HookToken.h"

namespace kestrine {

// Keeps references, so `http` and `table` must outlive this object.
RunningApp::RunningApp(HttpClient& http, const ListenerTable& table, unsigned short port)
    : http_(http), table_(table), port_(port) {}

RunningApp::Answer RunningApp::post(const std::string& path) const {
    Answer answer;
    answer.holder = PortHolder::examine(table_, port_);
    if (answer.holder.kind != PortHolder::Kind::ourUser)
        return answer;
    std::string token;
    if (const Status loaded = HookToken::loadOrCreate(&token); !loaded) {
        answer.problem = loaded.message();
        return answer;
    }
    answer.response = http_.post("http://" + address() + path, "", {{HookToken::headerName, token}},
                                 std::chrono::seconds(5));
    return answer;
}

}  // namespace kestrine
