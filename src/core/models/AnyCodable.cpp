#include "core/models/AnyCodable.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrine {
namespace {

using nlohmann::json;

// Deeper values are refused: the conversion recurses, and a body of nested brackets well under the
// size limit would otherwise exhaust the server thread's stack.
constexpr int maximumDepth = 512;

// Returns false when a number fits no kind, or the value nests deeper than we convert.
bool convert(const json& raw, json& out, int depth = 0) {
    if (depth > maximumDepth)
        return false;
    switch (raw.type()) {
        case json::value_t::string:
        case json::value_t::boolean:
        case json::value_t::number_integer:
            out = raw;
            return true;
        case json::value_t::number_unsigned: {
            const auto value = raw.get<std::uint64_t>();
            if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                out = static_cast<std::int64_t>(value);
            } else {
                out = static_cast<double>(value);
            }
            return true;
        }
        case json::value_t::number_float: {
            const double value = raw.get<double>();
            if (!std::isfinite(value))
                return false;
            // A whole number that fits is an integer, whatever its spelling (3.0, 1e3). At both ends
            // the double cannot tell: -2^63 is also what -9223372036854775809 rounds to, and 2^63 what
            // 9223372036854775807.0 rounds to, so these two stay doubles. (The integer literal
            // -9223372036854775808 never gets here: the parser reads it as an integer.)
            constexpr double lowest = -9223372036854775808.0;  // -2^63, exact
            constexpr double beyond = 9223372036854775808.0;   // 2^63, exact
            if (std::trunc(value) == value && value > lowest && value < beyond) {
                out = static_cast<std::int64_t>(value);
            } else {
                out = value;
            }
            return true;
        }
        case json::value_t::array: {
            out = json::array();
            for (const auto& element : raw) {
                json converted;
                if (!convert(element, converted, depth + 1))
                    return false;
                out.push_back(std::move(converted));
            }
            return true;
        }
        case json::value_t::object: {
            out = json::object();
            for (const auto& [key, member] : raw.items()) {
                json converted;
                if (!convert(member, converted, depth + 1))
                    return false;
                out[key] = std::move(converted);
            }
            return true;
        }
        case json::value_t::null:
            out = "null";
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<AnyCodable> AnyCodable::decode(const json& raw, std::string* error) {
    json converted;
    if (!convert(raw, converted)) {
        if (error)
            *error = "Unsupported type";
        return std::nullopt;
    }
    return AnyCodable(std::move(converted));
}

std::string AnyCodable::description() const {
    switch (value_.type()) {
        case json::value_t::string:
            return value_.get<std::string>();
        case json::value_t::boolean:
            return value_.get<bool>() ? "true" : "false";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return value_.dump();
        default:
            return value_.dump(2, ' ', false, json::error_handler_t::replace);
    }
}

}  // namespace kestrine
