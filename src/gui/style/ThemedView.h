#pragma once

#include <QPalette>
#include <QWidget>

namespace kestrine {

// A view that takes its colours when it builds its children and so builds them again when the
// palette changes (the appearance switched). Subclasses build in rebuild(), once from their
// constructor and then after every palette change.
class ThemedView : public QWidget {
    Q_OBJECT

public:
    explicit ThemedView(QWidget* parent = nullptr);

protected:
    virtual void rebuild() = 0;
    // Rebuilds at once, for a change the view hears of on its own (its settings); this rebuild also
    // takes the application's palette in use, so a palette change arriving for it later is not
    // built again: an appearance change reaches a view both ways.
    void rebuildNow();
    bool event(QEvent* event) override;

private:
    bool rebuildPending_ = false;
    // The application palette of the last build.
    QPalette builtFor_;
};

}  // namespace kestrine
