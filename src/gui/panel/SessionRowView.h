#pragma once

#include <QWidget>

namespace kestrine {

struct SessionInfo;

// A known session: a green dot, its name, its last prompt (or folder, or short id), and when it was
// last heard from.
class SessionRowView : public QWidget {
    Q_OBJECT

public:
    explicit SessionRowView(const SessionInfo& session, QWidget* parent = nullptr);
};

}  // namespace kestrine
