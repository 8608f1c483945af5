/*
 * Joins the update server's base address and a resource path into the address to fetch, or gives a
 * reason for refusing it. configured() picks the base from the preference or the build; resolve()
 * then checks scheme, query, host and transport in that order before it appends the resource. The
 * update check and the installer both build their addresses here, so the https rule is kept in one
 * place. Nothing is remembered between calls.
 */
#include "core/update/UpdateAddress.h"

#include <algorithm>
#include <cctype>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"

namespace kestrine {
namespace {

std::string lowercase(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The host of an authority ("host", "host:port", "[v6]:port"), lowercased; absent when the authority
// is malformed or carries user information, which could make one host look like another.
std::optional<std::string> hostOf(std::string_view authority) {
    if (authority.empty() || authority.find('@') != std::string_view::npos)
        return std::nullopt;
    std::string_view host = authority;
    std::string_view rest;
    // An IPv6 host contains colons itself, so its end is the bracket: "[::1]:8080" splits into
    // "[::1]" and ":8080".
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = authority.substr(0, close + 1);
        rest = authority.substr(close + 1);
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        rest = authority.substr(colon);
    }
    // A colon needs at least one digit after it, so "host:" is refused, and so is a bare "::1",
    // whose host would be empty.
    if (host.empty() || host == "[]" ||
        (!rest.empty() && !(rest.front() == ':' && allDigits(rest.substr(1)))))
        return std::nullopt;
    return lowercase(host);
}

}  // namespace

std::string UpdateAddress::builtIn() {
    return KESTRINE_UPDATE_BASE_URL;
}

std::string UpdateAddress::configured(const AppDefaults& defaults, const std::string& builtIn) {
    return defaults.get(prefs::updateBaseURL).value_or(builtIn);
}

std::optional<std::string> UpdateAddress::resolve(std::string_view base, std::string_view resource,
                                                  std::string* refusal) {
    if (base.empty())
        return std::nullopt;
    const auto refuse = [&](const std::string& why) -> std::optional<std::string> {
        if (refusal)
            *refusal = "the update address \"" + std::string(base) + "\" " + why;
        return std::nullopt;
    };
    // Without "://" this is the whole text, which the next test refuses. Lowercasing keeps the
    // length, so scheme.size() + 3 still finds the authority in `base`.
    const std::string scheme = lowercase(base.substr(0, base.find("://")));
    if (base.find("://") == std::string_view::npos || (scheme != "https" && scheme != "http"))
        return refuse("is not an https address");
    std::string_view rest = base.substr(scheme.size() + 3);
    // A query or fragment would end up in front of the resource's path.
    if (rest.find_first_of("?#") != std::string_view::npos)
        return refuse("has a query or fragment");
    const auto pathStart = rest.find('/');
    const auto host = hostOf(rest.substr(0, pathStart));
    if (!host)
        return refuse("has no valid host");
    if (scheme == "http" && *host != "127.0.0.1" && *host != "[::1]" && *host != "localhost")
        return refuse("is not an https address");
    std::string address(base);
    while (address.back() == '/')
        address.pop_back();
    return address + std::string(resource);
}

}  // namespace kestrine
