#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace kestrine {

// The one field through which typed answers leave the panel: it grows from one to five lines, Return
// sends (Shift+Return starts a new line), and "Send" stays disabled while there is nothing but
// spaces. What is sent has the spaces and tabs around it removed.
class SendTextField : public QWidget {
    Q_OBJECT

public:
    SendTextField(const QString& placeholder, std::function<void(const std::string&)> onSend, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return editor_; }
    QPushButton* sendButton() const { return send_; }
    void send();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged();

    std::function<void(const std::string&)> onSend_;
    QPlainTextEdit* editor_;
    QPushButton* send_;
};

}  // namespace kestrine
