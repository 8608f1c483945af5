#pragma once

#include <QWidget>

namespace kestrine {

class PendingRequest;
class RequestStore;

// A pending permission request in the sidebar: the tool's icon and name, the project, the age.
class RequestRowView : public QWidget {
    Q_OBJECT

public:
    RequestRowView(const PendingRequest& request, const RequestStore& store, QWidget* parent = nullptr);
};

}  // namespace kestrine
