#pragma once

#include <QWidget>
#include <functional>
#include <string>

namespace kestrine {

struct NotificationEntry;
class BodyStyleSettings;

// A notification's message in the user's body style above the reply field, whose text is typed at
// the prompt of the entry's agent.
class TextInputView : public QWidget {
    Q_OBJECT

public:
    TextInputView(const NotificationEntry& entry, std::function<void(const std::string&)> onSend,
                  BodyStyleSettings& bodyStyle, QWidget* parent = nullptr);
};

}  // namespace kestrine
