#pragma once

#include <QWidget>
#include <string>

#include "gui/style/NamedColor.h"

namespace kestrine {

// The frame request and notification rows share: a tinted symbol in a 20-point column, a medium
// title over a dimmed subtitle (one line each), and the age at the right edge.
class SidebarRowLayout {
public:
    static void build(QWidget* row, const std::string& symbol, NamedColor tint, const std::string& title,
                      const std::string& subtitle, const std::string& age);
};

}  // namespace kestrine
