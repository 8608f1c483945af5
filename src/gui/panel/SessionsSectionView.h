#pragma once

#include <QTimer>
#include <QWidget>
#include <map>
#include <string>

#include "core/panel/SessionList.h"
#include "core/store/StoreChange.h"

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace kestrine {

class RequestStore;

// The known sessions, newest first, each renamable in place and removable. A change of one session
// redraws and moves that session's row alone, so a hook costs the same however many sessions are
// listed; the ages of the others are brought up to date every few seconds while the list shows. The
// row being renamed keeps its text and focus when its session changes. Past a few rows the list
// scrolls, so that any number of sessions fits in the panel.
class SessionsSectionView : public QWidget {
    Q_OBJECT

public:
    explicit SessionsSectionView(RequestStore& store, QWidget* parent = nullptr);
    ~SessionsSectionView() override;

    const SessionList& sessions() const { return list_; }
    void startRenaming(const std::string& sessionId);
    QLineEdit* renameField() const { return field_; }

    static constexpr int kAgeRefreshMilliseconds = 5000;

    // How many rows show before the list scrolls.
    void setMostRowsShown(int rows);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void sessionChanged(const StoreChange& change);
    // Puts a fresh row for the session where the order says, in place of the one it had.
    void redraw(const std::string& sessionId);
    void drop(const std::string& sessionId);
    void endRenaming(bool commit);
    QWidget* normalRow(const SessionInfo& session);
    QWidget* editingRow(const SessionInfo& session);
    void refreshAges();
    void fitHeight();

    RequestStore& store_;
    SessionList list_;
    int subscription_;
    QScrollArea* scroll_;
    QVBoxLayout* column_;
    int mostRows_ = 8;
    int rowHeight_ = 0;
    std::map<std::string, QWidget*> rows_;
    QLineEdit* field_ = nullptr;
    QTimer ages_;
};

}  // namespace kestrine
