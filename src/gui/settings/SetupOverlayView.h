#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace kestrine {

class AppDefaults;
class StyledLabel;

// The welcome card of a first start: without its hooks Kestrine hears nothing, so it offers to
// install them at once, or to leave it for the settings. Either way out marks the setup as done
// (prefs::hasCompletedSetup).
class SetupOverlayView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 420;

    SetupOverlayView(AppDefaults& defaults, std::function<void()> onDismiss, QWidget* parent = nullptr);

    QPushButton* installButton() const { return install_; }
    QPushButton* skipButton() const { return skip_; }
    QString errorText() const;

    // "**bold**" parts of our own texts as markup, everything else escaped.
    static QString boldMarkup(const QString& text);

private:
    void install();
    void complete();

    AppDefaults& defaults_;
    std::function<void()> onDismiss_;
    StyledLabel* error_;
    QPushButton* install_;
    QPushButton* skip_;
};

}  // namespace kestrine
