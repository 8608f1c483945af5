#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "core/panel/PromptReplyGuard.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kestrine {

class SelectableText;

// The one field through which typed answers leave the panel: it grows from one to five lines, Return
// sends (Shift+Return starts a new line), and "Send" stays disabled while there is nothing but
// spaces. What is sent has the spaces and tabs around it removed.
//
// A field whose text is typed at the agent's prompt is given the folder the agent works in
// (`promptCwd`, empty when unknown). There a reply the prompt would run as a command says so under
// the field and leaves only on a second Return (PromptReplyGuard).
class SendTextField : public QWidget {
    Q_OBJECT

public:
    SendTextField(const QString& placeholder, std::function<void(const std::string&)> onSend,
                  std::optional<std::string> promptCwd = std::nullopt, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return editor_; }
    QPushButton* sendButton() const { return send_; }
    void send();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* promptNotice();
    void textChanged();
    void refreshNotice();

    std::function<void(const std::string&)> onSend_;
    std::optional<PromptReplyGuard> guard_;
    QPlainTextEdit* editor_;
    QPushButton* send_;
    QWidget* notice_ = nullptr;
    SelectableText* noticeWhat_ = nullptr;
    QLabel* noticeHow_ = nullptr;
};

}  // namespace kestrine
