#pragma once

#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

namespace kestrine {

// A question over the settings window before a change to Claude Code's settings: the confirming
// button runs `onConfirm`, "Cancel" only closes. It does not block: the window stays responsive
// behind it and the answer arrives from the event loop.
class ConfirmationAlert {
public:
    static QMessageBox* present(QWidget* parent, const QString& title, const QString& message,
                                const QString& confirmTitle, std::function<void()> onConfirm);
};

}  // namespace kestrine
