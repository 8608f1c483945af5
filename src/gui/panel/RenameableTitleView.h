#pragma once

#include <QWidget>
#include <string>

class QLineEdit;
class QStackedLayout;

namespace kestrine {

class RequestStore;
class StyledLabel;

// The project's name at the top of a detail; a click turns it into a field that renames the session.
// Return stores the name, Escape leaves without storing. The name follows the store.
class RenameableTitleView : public QWidget {
    Q_OBJECT

public:
    // `fallbackCwd` names the project once the session is forgotten.
    RenameableTitleView(RequestStore& store, std::string sessionId, std::string fallbackCwd,
                        QWidget* parent = nullptr);
    ~RenameableTitleView() override;

    bool isEditing() const;
    QString text() const;
    QLineEdit* field() const { return field_; }

    void startEditing();
    void commit();
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    RequestStore& store_;
    std::string sessionId_;
    std::string fallbackCwd_;
    // Null until the constructor makes them: the event filter already runs while they are being
    // added to the layout.
    int subscription_ = 0;
    StyledLabel* title_ = nullptr;
    QLineEdit* field_ = nullptr;
    QStackedLayout* stack_ = nullptr;
};

}  // namespace kestrine
