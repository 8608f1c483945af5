/*
 * Feeds hand-made window properties to processId() and expects a process id or 0. Each row departs
 * from the valid one in type, format, item count or value, and 0 stands for every refusal.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/terminal/WindowProperty.h"

namespace kestrine {
namespace {

constexpr unsigned long kCardinal = 6;
constexpr unsigned long kString = 31;

// _NET_WM_PID is anyone's to set: only one CARDINAL of 32 bits that is a process id names one.
TEST(WindowProperty, NamesAProcessOnlyFromOneCardinalOfFormat32) {
    struct Case {
        const char* what;
        unsigned long type;
        int format;
        unsigned long items;
        // Held as long because Xlib hands over format 32 items as C longs, whatever their width.
        // items is given separately, so "no item" can still point at readable data.
        std::vector<long> values;
        int pid;
    };
    const Case cases[] = {
        {"a process id", kCardinal, 32, 1, {4242}, 4242},
        {"the largest int", kCardinal, 32, 1, {INT_MAX}, INT_MAX},
        {"no property", 0, 0, 0, {}, 0},
        {"another type", kString, 32, 1, {4242}, 0},
        {"format 8", kCardinal, 8, 1, {4242}, 0},
        {"format 16", kCardinal, 16, 1, {4242}, 0},
        {"no item", kCardinal, 32, 0, {4242}, 0},
        {"two items", kCardinal, 32, 2, {4242, 1}, 0},
        {"zero", kCardinal, 32, 1, {0}, 0},
        {"negative, as Xlib may widen 0xffffffff", kCardinal, 32, 1, {-1}, 0},
        {"beyond an int", kCardinal, 32, 1, {static_cast<long>(INT_MAX) + 1}, 0},
    };
    for (const Case& c : cases) {
        // A row without values passes a null pointer, as for a property that is not set.
        const WindowProperty property{
            c.type, c.format, c.items,
            c.values.empty() ? nullptr : reinterpret_cast<const unsigned char*>(c.values.data())};
        EXPECT_EQ(property.processId(kCardinal), c.pid) << c.what;
    }
    EXPECT_EQ((WindowProperty{kCardinal, 32, 1, nullptr}.processId(kCardinal)), 0) << "no data";
}

}  // namespace
}  // namespace kestrine
