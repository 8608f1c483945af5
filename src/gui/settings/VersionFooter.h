#pragma once

#include <QString>
#include <QWidget>

namespace kestrine {

// "Kestrine v1.9.12 (42)", centred under the last section of every tab.
class VersionFooter : public QWidget {
    Q_OBJECT

public:
    explicit VersionFooter(QWidget* parent = nullptr);

    static QString text();
};

}  // namespace kestrine
