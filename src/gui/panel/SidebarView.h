#pragma once

#include <QScrollArea>
#include <functional>
#include <optional>

#include "core/panel/SidebarItem.h"

class QVBoxLayout;

namespace kestrine {

class PanelActions;

// The list of pending requests and notifications, oldest at the top, each row with a delete button;
// the selected row is highlighted.
class SidebarView : public QScrollArea {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(const SidebarItem&)> select;
        // A row's delete button removed this entry.
        std::function<void(const SidebarItem&)> removed;
    };

    SidebarView(PanelActions& actions, Callbacks callbacks, QWidget* parent = nullptr);

    void rebuild(const std::optional<SidebarItem>& selected);
    // The row of an entry, for tests and pictures.
    QWidget* row(const SidebarItem& item) const;

private:
    QWidget* sectionTitle(const char* text);
    QWidget* rowFor(const SidebarItem& item, QWidget* content, bool selected);

    PanelActions& actions_;
    Callbacks callbacks_;
    QVBoxLayout* column_;
};

}  // namespace kestrine
