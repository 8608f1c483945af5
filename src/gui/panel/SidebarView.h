#pragma once

#include <QScrollArea>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/panel/SidebarItem.h"
#include "core/store/StoreChange.h"
#include "core/util/Clock.h"

class QVBoxLayout;

namespace kestrine {

class PanelActions;

// The list of pending requests and notifications, oldest at the top, each row with a delete button;
// the selected row is highlighted. It follows the store's changes by item: a hook adds, removes or
// redraws its own rows and leaves the others as they are, and the rows' ages are brought up to date
// every few seconds while the list shows.
class SidebarView : public QScrollArea {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(const SidebarItem&)> select;
        // A row's delete button removed this entry.
        std::function<void(const SidebarItem&)> removed;
    };

    static constexpr int kAgeRefreshMilliseconds = 5000;

    SidebarView(PanelActions& actions, Callbacks callbacks, QWidget* parent = nullptr);
    ~SidebarView() override;

    // Highlights `selected`'s row and no other.
    void setSelected(const std::optional<SidebarItem>& selected);
    // The row of an entry, for tests and pictures.
    QWidget* row(const SidebarItem& item) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        std::string sessionId;
        std::string cwd;
        // The project name the row shows: a session's new name redraws the rows that show the old.
        std::string project;
        TimePoint createdAt;
    };

    void storeChanged(const StoreChange& change);
    // A row for the item as the store holds it now; nothing when the store no longer holds it.
    std::optional<Row> rowFor(const SidebarItem& item);
    void add(const SidebarItem& item);
    void drop(const SidebarItem& item);
    void redrawRowsOf(const std::string& sessionId);
    void refreshTitles();
    void refreshAges();
    QWidget* sectionTitle(const char* text);

    PanelActions& actions_;
    Callbacks callbacks_;
    QVBoxLayout* column_;
    QWidget* requestsTitle_;
    QWidget* notificationsTitle_;
    std::unordered_map<SidebarItem, Row> rows_;
    int requestRows_ = 0;
    int notificationRows_ = 0;
    std::optional<SidebarItem> selected_;
    int subscription_;
    QTimer ages_;
};

}  // namespace kestrine
