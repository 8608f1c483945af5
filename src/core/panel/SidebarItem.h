#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kestrine {

// One entry of the panel's sidebar: a pending permission request or a notification, by id.
struct SidebarItem {
    enum class Kind { request, notification };

    Kind kind = Kind::request;
    std::string id;

    static SidebarItem request(std::string id) { return {Kind::request, std::move(id)}; }
    static SidebarItem notification(std::string id) { return {Kind::notification, std::move(id)}; }

    bool operator==(const SidebarItem& other) const = default;
};

}  // namespace kestrine

template <>
struct std::hash<kestrine::SidebarItem> {
    std::size_t operator()(const kestrine::SidebarItem& item) const noexcept {
        return std::hash<std::string>()(item.id) ^ static_cast<std::size_t>(item.kind);
    }
};
