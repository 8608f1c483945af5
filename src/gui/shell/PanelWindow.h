#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <functional>

namespace kestrine {

class ContentView;

// The frameless window the panel lives in: kept above other windows, out of the task bar's way, and
// gone as soon as it loses the keyboard (the user clicked elsewhere).
class PanelWindow : public QWidget {
    Q_OBJECT

public:
    explicit PanelWindow(ContentView* content, QWidget* parent = nullptr);

    ContentView* content() const { return content_; }
    // Hides the panel because the user asked (Escape, the tray, the shortcut): unlike losing the
    // focus to a click elsewhere, this does not start the guard against a late tray click.
    void dismiss();
    // Milliseconds since the window hid itself on losing focus; -1 when it never did.
    qint64 msSinceAutoHide() const { return autoHidden_.isValid() ? autoHidden_.elapsed() : -1; }

protected:
    bool event(QEvent* event) override;

private:
    ContentView* content_;
    QElapsedTimer autoHidden_;
    bool dismissing_ = false;
};

}  // namespace kestrine
