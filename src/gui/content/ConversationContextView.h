#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/transcript/TranscriptRecords.h"

class QAbstractButton;

namespace kestrine {

class StyledLabel;
class SymbolLabel;

// A collapsible excerpt of the session's last ten messages. The messages are read from the
// transcript each time the view appears (also while collapsed, so the count is right) and the view
// opens collapsed or expanded as its creator asks; the header toggles it.
class ConversationContextView : public QWidget {
    Q_OBJECT

public:
    // Reads the last `count` messages of a transcript, oldest first; empty when it cannot.
    using MessageLoader = std::function<std::vector<TranscriptMessage>(const std::string& path, int count)>;

    static constexpr int kMessageCount = 10;

    ConversationContextView(std::string transcriptPath, bool startExpanded, QWidget* parent = nullptr);
    ConversationContextView(std::string transcriptPath, bool startExpanded, MessageLoader loader,
                            QWidget* parent = nullptr);

    bool isExpanded() const { return isExpanded_; }
    const std::vector<TranscriptMessage>& messages() const { return messages_; }
    QAbstractButton* headerButton() const { return header_; }

    void toggle();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void refresh();

    std::string transcriptPath_;
    bool startExpanded_;
    MessageLoader loader_;
    std::vector<TranscriptMessage> messages_;
    bool isExpanded_ = false;

    QAbstractButton* header_;
    SymbolLabel* chevron_ = nullptr;
    StyledLabel* count_;
    QWidget* list_;
};

}  // namespace kestrine
