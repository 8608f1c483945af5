#pragma once

#include <QWidget>

namespace kestrine {

struct NotificationEntry;
class RequestStore;

// A notification in the sidebar: its type's icon and colour, its title, the project, the age.
class NotificationRowView : public QWidget {
    Q_OBJECT

public:
    NotificationRowView(const NotificationEntry& entry, const RequestStore& store, QWidget* parent = nullptr);
};

}  // namespace kestrine
