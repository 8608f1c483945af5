#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "core/update/ChangelogRelease.h"

class QPushButton;

namespace kestrine {

// The sheet that tells what changed: the newest release's version on top, then each release's
// highlights and change lines with their badges, and "Continue".
class WhatsNewView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 480;

    WhatsNewView(std::vector<ChangelogRelease> releases, std::function<void()> onDismiss,
                 QWidget* parent = nullptr);

    QPushButton* continueButton() const { return continue_; }

    static QString badgeLabel(ChangeType type);

private:
    QWidget* releaseSection(const ChangelogRelease& release, bool withHeader);

    QPushButton* continue_;
};

}  // namespace kestrine
