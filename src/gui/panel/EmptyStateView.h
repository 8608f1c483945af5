#pragma once

#include <QWidget>

namespace kestrine {

// What the panel shows when nothing waits for an answer.
class EmptyStateView : public QWidget {
    Q_OBJECT

public:
    explicit EmptyStateView(QWidget* parent = nullptr);
};

}  // namespace kestrine
