/*
 * Parses JSON text into a document while counting its open arrays and objects. The library's
 * parser reports each token to DepthLimitedBuilder, which passes it on to the library's own
 * builder unless the nesting is too deep. A callback that returns false ends the parse, and the
 * builder then holds the reason that parse hands to its caller.
 */
#include "core/util/BoundedJson.h"

namespace kestrine {
namespace {

using nlohmann::json;

// The library's own document builder, with a count of the open arrays and objects that ends the parse
// as soon as one more would exceed the limit. Parse errors arrive here instead of as exceptions.
class DepthLimitedBuilder {
public:
    // `false` turns off the library builder's exceptions. It fills `result` by reference, so that
    // value must outlive this object.
    explicit DepthLimitedBuilder(json& result) : builder_(result, false) {}

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(json::number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text) {
        return builder_.number_float(value, text);
    }
    bool string(json::string_t& value) { return builder_.string(value); }
    bool binary(json::binary_t& value) { return builder_.binary(value); }
    bool key(json::string_t& value) { return builder_.key(value); }
    // The depth is checked before the library's builder sees the new level, so a level too deep is
    // never added to the document.
    bool start_object(std::size_t size) { return enter() && builder_.start_object(size); }
    bool end_object() {
        --depth_;
        return builder_.end_object();
    }
    bool start_array(std::size_t size) { return enter() && builder_.start_array(size); }
    bool end_array() {
        --depth_;
        return builder_.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        error_ = BoundedJson::describe(error);
        return false;
    }

    const std::string& error() const { return error_; }

private:
    bool enter() {
        // Level 512 still passes and level 513 fails. The parser stops without calling
        // parse_error, so the message set below stays.
        if (++depth_ <= BoundedJson::maximumDepth)
            return true;
        error_ = "nested deeper than " + std::to_string(BoundedJson::maximumDepth) + " levels";
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<json> builder_;
    int depth_ = 0;
    std::string error_;
};

}  // namespace

std::optional<json> BoundedJson::parse(std::string_view text, std::string* error) {
    json result;
    DepthLimitedBuilder builder(result);
    // By default the whole text must be one value, so anything but white space after it is an
    // error too. A partly built `result` is dropped.
    if (!json::sax_parse(text.begin(), text.end(), &builder)) {
        if (error)
            *error = builder.error().empty() ? "not valid JSON" : builder.error();
        return std::nullopt;
    }
    return result;
}

std::string BoundedJson::describe(const std::exception& error) {
    const std::string what = error.what();
    if (what.rfind("[json.exception.", 0) == 0) {
        // The search finds the end of the prefix, and the 2 skips the bracket and the space. A
        // message without the prefix is returned whole.
        if (const auto end = what.find("] "); end != std::string::npos)
            return what.substr(end + 2);
    }
    return what;
}

}  // namespace kestrine
