#include "core/util/ProcNetTcp.h"

#include <bit>
#include <charconv>
#include <limits>

namespace kestrine {
namespace {

// The next run of characters up to a space or tab, or an empty view at the end.
std::string_view nextField(std::string_view& line) {
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    std::size_t end = start;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t')
        ++end;
    const std::string_view field = line.substr(start, end - start);
    line.remove_prefix(end);
    return field;
}

// The whole of `text` as a number in `base`, no sign, no spare characters.
template <typename Number>
bool wholeNumber(std::string_view text, int base, Number* value) {
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// "0100007F:4C1D" or the 32-digit IPv6 form. The kernel prints each 32-bit word of the address as
// the machine holds it in memory, so the byte order of the words is the machine's.
bool parseEndpoint(std::string_view text, ProcNetTcp::Endpoint* endpoint) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view address = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);
    if ((address.size() != 8 && address.size() != 32) || port.size() != 4)
        return false;
    endpoint->v6 = address.size() == 32;
    endpoint->address = {};
    for (std::size_t word = 0; word < address.size() / 8; ++word) {
        std::uint32_t value = 0;
        if (!wholeNumber(address.substr(8 * word, 8), 16, &value))
            return false;
        if constexpr (std::endian::native == std::endian::big)
            value =
                ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) | (value >> 24);
        // Now the first byte in memory is the lowest.
        for (std::size_t byte = 0; byte < 4; ++byte)
            endpoint->address[4 * word + byte] = static_cast<std::uint8_t>(value >> (8 * byte));
    }
    return wholeNumber(port, 16, &endpoint->port);
}

}  // namespace

bool ProcNetTcp::parseRow(std::string_view line, Row* row) {
    const std::string_view slot = nextField(line);
    if (slot.size() < 2 || slot.back() != ':')
        return false;
    unsigned slotNumber = 0;
    if (!wholeNumber(slot.substr(0, slot.size() - 1), 10, &slotNumber))
        return false;
    Row parsed;
    if (!parseEndpoint(nextField(line), &parsed.local) || !parseEndpoint(nextField(line), &parsed.remote))
        return false;
    if (parsed.local.v6 != parsed.remote.v6)
        return false;
    const std::string_view state = nextField(line);
    if (state.size() != 2 || !wholeNumber(state, 16, &parsed.state))
        return false;
    // tx_queue:rx_queue, tr:tm->when, retrnsmt: not needed, only present.
    for (int skipped = 0; skipped < 3; ++skipped) {
        if (nextField(line).empty())
            return false;
    }
    if (!wholeNumber(nextField(line), 10, &parsed.uid))
        return false;
    std::uint64_t timeout = 0;
    if (!wholeNumber(nextField(line), 10, &timeout))
        return false;
    if (!wholeNumber(nextField(line), 10, &parsed.inode))
        return false;
    *row = parsed;
    return true;
}

std::vector<ProcNetTcp::Row> ProcNetTcp::parse(std::string_view text) {
    std::vector<Row> rows;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        Row row;
        if (parseRow(line, &row))
            rows.push_back(row);
    }
    return rows;
}

}  // namespace kestrine
