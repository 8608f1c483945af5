#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kestrine {

// One JSON value of any kind from a hook payload. JSON null is not a kind of its own here: it is held
// as the text "null", at every depth, so that the tree can be written back and shown as it is.
// Whole numbers that fit a 64-bit signed integer are integers; every other number is a double.
class AnyCodable {
public:
    AnyCodable() = default;

    // Decodes one JSON value by the kind rules above. Absent (with `error` = "Unsupported type") when a
    // number fits neither kind.
    static std::optional<AnyCodable> decode(const nlohmann::json& raw, std::string* error = nullptr);

    // The plain value tree; its nulls are already the text "null".
    const nlohmann::json& value() const { return value_; }

    // Display text: texts as they are, numbers in decimal, booleans as true/false, arrays and
    // objects as indented JSON.
    std::string description() const;

    bool operator==(const AnyCodable& other) const { return value_ == other.value_; }

private:
    explicit AnyCodable(nlohmann::json value) : value_(std::move(value)) {}
    nlohmann::json value_;
};

}  // namespace kestrine
