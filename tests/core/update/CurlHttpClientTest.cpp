#include "net/CurlHttpClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/util/Uuid.h"
#include "support/FolderServer.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

// A loopback server that answers every request with a redirect to `location`, and counts them.
class RedirectServer {
public:
    explicit RedirectServer(std::string location) : location_(std::move(location)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("the redirecting server could not listen");
        address_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        thread_ = std::thread([this] { serve(); });
    }
    ~RedirectServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    const std::string& address() const { return address_; }
    int requests() const { return requests_; }

private:
    void serve() {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            // The request line and headers fit in one read for the short requests of these tests.
            char buffer[4096];
            if (::read(client, buffer, sizeof buffer) > 0) {
                ++requests_;
                const std::string answer = "HTTP/1.1 302 Found\r\nLocation: " + location_ +
                                           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                [[maybe_unused]] const auto written = ::write(client, answer.data(), answer.size());
            }
            ::close(client);
        }
    }

    std::string location_;
    int listener_ = -1;
    std::string address_;
    std::atomic<int> requests_{0};
    std::thread thread_;
};

// The update feed and archive come through this client; a redirect must never lead them off https,
// where anyone on the way could answer instead of the update server.
TEST(CurlHttpClientTest, FollowsNoRedirectToPlainHttp) {
    test::TempHome home;
    const fs::path site = home.path() / "site";
    const std::string secret = "served over plain http";
    home.write("site/feed.json", secret);
    test::FolderServer files(site);
    CurlHttpClient http;

    const auto direct = http.get(files.address() + "/feed.json", std::chrono::seconds(10));
    ASSERT_TRUE(direct.connected) << direct.error;
    EXPECT_EQ(direct.body, secret) << "the address itself is fetched";

    for (const std::string& target :
         {files.address() + "/feed.json", "http://localhost:" + files.address().substr(17) + "/feed.json"}) {
        SCOPED_TRACE(target);
        RedirectServer redirect(target);
        const auto followed = http.get(redirect.address() + "/changelog.json", std::chrono::seconds(10));
        EXPECT_EQ(redirect.requests(), 1);
        EXPECT_NE(followed.body, secret);
        EXPECT_FALSE(followed.connected && followed.status == 200) << "answered " << followed.status;
        EXPECT_EQ(followed.error,
                  "the server redirected to an address that is not https, which is not followed");
    }
}

}  // namespace
}  // namespace kestrine
