#pragma once

#include <QWidget>

namespace kestrine {

// A view that takes its colours when it builds its children and so builds them again when the
// palette changes (the appearance switched). Subclasses build in rebuild(), once from their
// constructor and then after every palette change.
class ThemedView : public QWidget {
    Q_OBJECT

public:
    explicit ThemedView(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    virtual void rebuild() = 0;
    bool event(QEvent* event) override;

private:
    bool rebuildPending_ = false;
};

}  // namespace kestrine
