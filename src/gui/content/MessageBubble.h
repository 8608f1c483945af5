#pragma once

#include "core/transcript/TranscriptRecords.h"
#include "gui/style/RoundedBox.h"

namespace kestrine {

// One message of the conversation excerpt: the role's icon, the text as Markdown, then one line per
// tool the message used, on a faint wash of the role's colour (blue for the user, purple otherwise).
class MessageBubble : public RoundedBox {
    Q_OBJECT

public:
    explicit MessageBubble(const TranscriptMessage& message, QWidget* parent = nullptr);

    bool isUser() const { return isUser_; }

private:
    bool isUser_;
};

}  // namespace kestrine
