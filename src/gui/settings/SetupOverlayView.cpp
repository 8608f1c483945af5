/*
 * Builds the first-start card from a header, three lines of explanation, a hidden error line and
 * two buttons. Install runs the hook installer and goes on to complete() if that succeeds; Skip
 * goes to complete() directly. There the setup is recorded as done and the owner's callback is
 * told, so taking the card off the screen is left to that callback.
 */
#include "gui/settings/SetupOverlayView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"
#include "core/setup/HookInstaller.h"
#include "gui/style/DividerLine.h"
#include "gui/style/SheetCard.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

QWidget* explanation(const std::string& icon, NamedColor color, const QString& text) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Aligned to the top so that the symbol stays beside the first line when the text wraps.
    row->addWidget(new SymbolLabel(icon, TextStyle::callout, color), 0, Qt::AlignTop);
    auto* label = new QLabel(SetupOverlayView::boldMarkup(text));
    // Set explicitly so that QLabel reads the string as markup instead of guessing from its
    // contents.
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(Theme::font(TextStyle::callout));
    row->addWidget(label, 1);
    return line;
}

}  // namespace

QString SetupOverlayView::boldMarkup(const QString& text) {
    // Splitting at the marks leaves plain text at even positions and bold text at odd ones: "a
    // **b** c" becomes "a ", "b", " c", and the middle one is wrapped. A mark without a partner
    // makes the rest of the text bold.
    const QStringList parts = text.split("**");
    QString markup;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Each part is escaped before the tags go round it; escaping the finished string would
        // turn the tags into visible text.
        const QString escaped = parts[i].toHtmlEscaped();
        markup += i % 2 == 1 ? "<b>" + escaped + "</b>" : escaped;
    }
    return markup;
}

SetupOverlayView::SetupOverlayView(AppDefaults& defaults, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), defaults_(defaults), onDismiss_(std::move(onDismiss)) {
    setObjectName("setupOverlay");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new SheetCard(kWidth);
    card->setObjectName("setupCard");
    outer->addWidget(card);
    QVBoxLayout* column = card->column();
    card->addHeader(new SymbolLabel("bell.badge.fill", 40, NamedColor::orange), "Welcome to Kestrine",
                    new StyledLabel("Tray companion for Claude Code", TextStyle::subheadline, QFont::Normal,
                                    NamedColor::secondary),
                    6);

    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(20, 20, 20, 20);
    lines->setSpacing(12);
    lines->addWidget(explanation(
        "link.circle.fill", NamedColor::orange,
        "Kestrine uses **Claude Code hooks** to intercept permission requests and notifications."));
    lines->addWidget(
        explanation("exclamationmark.triangle.fill", NamedColor::yellow,
                    "Without hooks installed, the app won't receive any events and won't be able to "
                    "function."));
    lines->addWidget(explanation(
        "doc.text.fill", NamedColor::secondary,
        "Hooks are written to **~/.claude/settings.json** and apply to new Claude Code sessions."));
    column->addLayout(lines);

    error_ = new StyledLabel(QString(), TextStyle::callout, QFont::Normal, NamedColor::red);
    error_->setObjectName("setupError");
    error_->setWordWrap(true);
    error_->setContentsMargins(20, 0, 20, 8);
    // Hidden explicitly, which keeps the gap closed until install() fails; errorText() also relies
    // on this state.
    error_->hide();
    column->addWidget(error_);
    column->addWidget(new DividerLine(Qt::Horizontal));

    auto* actions = new QVBoxLayout;
    actions->setContentsMargins(16, 16, 16, 16);
    actions->setSpacing(10);
    install_ = SheetCard::prominentButton("Install Hooks");
    install_->setObjectName("setupInstall");
    connect(install_, &QPushButton::clicked, this, &SetupOverlayView::install);
    actions->addWidget(install_);
    skip_ = new QPushButton("Skip \u2014 I'll set up later in Settings");
    skip_->setObjectName("setupSkip");
    skip_->setFlat(true);
    skip_->setFont(Theme::font(TextStyle::caption));
    skip_->setCursor(Qt::PointingHandCursor);
    QPalette dimmed = skip_->palette();
    dimmed.setColor(QPalette::ButtonText, Theme::color(NamedColor::secondary));
    skip_->setPalette(dimmed);
    connect(skip_, &QPushButton::clicked, this, &SetupOverlayView::complete);
    actions->addWidget(skip_, 0, Qt::AlignHCenter);
    column->addLayout(actions);
}

QString SetupOverlayView::errorText() const {
    // Asks isHidden() rather than isVisible(), because a label inside a window that is not on
    // screen is not visible even after show() was called on it.
    return error_->isHidden() ? QString() : error_->text();
}

void SetupOverlayView::install() {
    // On failure the card stays as it is with the installer's message, and the setup is not marked
    // as done, so the user can try again or skip.
    if (const Status result = HookInstaller::install(); !result) {
        error_->setText(QString::fromStdString(result.message()));
        error_->show();
        return;
    }
    complete();
}

void SetupOverlayView::complete() {
    // Stored before the callback runs, so whatever the callback starts already finds the setup
    // done. The callback comes last because nothing here needs the view after it.
    defaults_.set(prefs::hasCompletedSetup, true);
    if (onDismiss_)
        onDismiss_();
}

}  // namespace kestrine
