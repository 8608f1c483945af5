#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "core/panel/FooterFocus.h"

class QPushButton;

namespace kestrine {

class RoundedBox;

// The bar under every detail: "Dismiss" and "Open in Terminal", the focused one outlined in the
// accent colour. A detail that drives the keyboard itself imposes the focus, or none while its own
// buttons have it; a standalone footer (under a notification) keeps its own and answers Left, Right
// and Return through handleKey.
class DetailFooterView : public QWidget {
    Q_OBJECT

public:
    DetailFooterView(std::function<void()> onDismiss, std::function<void()> onOpenInTerminal, bool standalone,
                     QWidget* parent = nullptr);

    bool isStandalone() const { return standalone_; }
    void setImposedFocus(std::optional<FooterButton> focus);
    // Nothing when the detail above has the focus.
    std::optional<FooterButton> effectiveFocus() const { return focus_.shownFocus(standalone_, imposed_); }
    // Only a standalone footer acts on keys; gives whether the key was used.
    bool handleKey(PanelKey key);
    void activate();

    QPushButton* dismissButton() const { return dismiss_; }
    QPushButton* openInTerminalButton() const { return openInTerminal_; }

private:
    void refreshOutline();
    void perform(FooterFocus::Action action);

    std::function<void()> onDismiss_;
    std::function<void()> onOpenInTerminal_;
    bool standalone_;
    FooterFocus focus_;
    std::optional<FooterButton> imposed_;
    QPushButton* dismiss_;
    QPushButton* openInTerminal_;
    RoundedBox* dismissRing_;
    RoundedBox* openInTerminalRing_;
};

}  // namespace kestrine
