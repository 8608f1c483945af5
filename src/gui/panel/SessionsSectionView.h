#pragma once

#include <QWidget>

#include "core/panel/SessionList.h"

class QLineEdit;
class QVBoxLayout;

namespace kestrine {

class RequestStore;

// The known sessions, newest first, each renamable in place and removable. The row being renamed
// keeps its text and focus when the list is redrawn.
class SessionsSectionView : public QWidget {
    Q_OBJECT

public:
    explicit SessionsSectionView(RequestStore& store, QWidget* parent = nullptr);
    ~SessionsSectionView() override;

    const SessionList& sessions() const { return list_; }
    void startRenaming(const std::string& sessionId);
    QLineEdit* renameField() const { return field_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    QWidget* normalRow(const SessionInfo& session);
    QWidget* editingRow(const SessionInfo& session);

    RequestStore& store_;
    SessionList list_;
    int subscription_;
    QVBoxLayout* rows_;
    QLineEdit* field_ = nullptr;
};

}  // namespace kestrine
