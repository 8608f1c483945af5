#pragma once

#include <QString>
#include <QWidget>

namespace kestrine {

class StyledLabel;
class SymbolLabel;

// A green tick with the "on" text or a red cross with the "off" text.
class StatusRow : public QWidget {
    Q_OBJECT

public:
    StatusRow(QString onText, QString offText, QWidget* parent = nullptr);

    void setOn(bool on);
    QString text() const;

private:
    QString onText_;
    QString offText_;
    QWidget* onIcon_;
    QWidget* offIcon_;
    StyledLabel* label_;
};

}  // namespace kestrine
