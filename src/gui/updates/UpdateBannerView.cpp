/*
 * Shows one available update with its highlights, an update button, a dismiss button and an error
 * line. The installer owns the download state: the view subscribes to it, and each notification
 * makes refresh() read that state again and set the widgets to match. A press goes either to the
 * installer or to the callback that opens the release page, while dismissing goes through the
 * store. The store and the installer are held by reference and must outlive the view.
 */
#include "gui/updates/UpdateBannerView.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"
#include "core/store/RequestStore.h"
#include "core/update/UpdateInstaller.h"
#include "gui/style/OrangeProminentButtonStyle.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {

// The base class is initialised before the members, so the title reads update.version before
// update is moved into update_.
UpdateBannerView::UpdateBannerView(UpdateSource::UpdateInfo update, RequestStore& store,
                                   UpdateInstaller& installer, OpenAddress openAddress, QWidget* parent)
    : BannerCard("arrow.up.circle.fill", NamedColor::blue, 0.08,
                 "Update available: v" + QString::fromStdString(update.version), parent),
      update_(std::move(update)),
      store_(store),
      installer_(installer),
      openAddress_(std::move(openAddress)) {
    setObjectName("updateBanner");
    headlineLabel()->setObjectName("updateTitle");
    QVBoxLayout* column = body();

    auto* highlights = new StyledLabel(QString::fromStdString(update_.highlights), TextStyle::caption,
                                       QFont::Normal, NamedColor::secondary);
    highlights->setWordWrap(true);
    // Two lines at most: the banner must not push the requests out of sight.
    highlights->setMaximumHeight(2 * highlights->fontMetrics().lineSpacing());
    column->addWidget(highlights);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // A copy the package manager installed is not ours to replace: the button opens the download
    // page instead.
    updateButton_ = new QPushButton(installer_.canInstallInPlace() ? "Update Now" : "Download");
    updateButton_->setObjectName("updateNow");
    updateButton_->setFont(Theme::font(TextStyle::caption, QFont::Medium));
    OrangeProminentButtonStyle::apply(updateButton_);
    connect(updateButton_, &QPushButton::clicked, this, &UpdateBannerView::pressUpdate);
    buttons->addWidget(updateButton_);
    progress_ = new QProgressBar;
    progress_->setObjectName("updateProgress");
    progress_->setRange(0, 0);  // busy: the download reports no size
    progress_->setTextVisible(false);
    progress_->setFixedSize(60, 8);
    progress_->setContentsMargins(4, 0, 4, 0);
    buttons->addWidget(progress_);
    dismiss_ = new QPushButton("Dismiss");
    dismiss_->setObjectName("dismissUpdate");
    dismiss_->setFont(Theme::font(TextStyle::caption));
    // The build is recorded before the offer is cleared. Nothing in the handler uses the view
    // after the second call, so it does not rely on the view outliving the offer.
    connect(dismiss_, &QPushButton::clicked, this, [this] {
        store_.defaults().set(prefs::dismissedUpdateBuild, update_.build);
        store_.setAvailableUpdate(std::nullopt);
    });
    buttons->addWidget(dismiss_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    error_ = new StyledLabel(QString(), TextStyle::caption, QFont::Normal, NamedColor::red);
    error_->setObjectName("updateError");
    error_->setWordWrap(true);
    column->addWidget(error_);

    // Subscribing comes last because refresh() uses the buttons, the progress bar and the error
    // label. The direct call sets the first state without waiting for a notification, for example
    // when a download is already running.
    subscription_ = installer_.subscribe([this] { refresh(); });
    refresh();
}

UpdateBannerView::~UpdateBannerView() {
    // The callback captures this, so it must be gone before the view is.
    installer_.unsubscribe(subscription_);
}

QString UpdateBannerView::errorText() const {
    // isHidden() reflects the label's own flag, not whether its parents are on screen, so the text
    // can be read before the banner is shown.
    return error_->isHidden() ? QString() : error_->text();
}

void UpdateBannerView::pressUpdate() {
    if (installer_.canInstallInPlace()) {
        installer_.downloadAndInstall();
        return;
    }
    // Without a page address or a callback the press has no effect.
    if (const auto page = installer_.releasePageAddress(); page && openAddress_)
        openAddress_(*page);
}

void UpdateBannerView::refresh() {
    const bool downloading = installer_.isDownloading();
    // The spinner stands where the button's text was while the download runs.
    updateButton_->setVisible(!downloading);
    progress_->setVisible(downloading);
    // Hiding alone would not stop a click() made from code through updateButton(); a disabled
    // button ignores it.
    updateButton_->setEnabled(!downloading);
    dismiss_->setEnabled(!downloading);
    const auto& error = installer_.downloadError();
    error_->setVisible(error.has_value());
    error_->setText(error ? QString::fromStdString(*error) : QString());
}

}  // namespace kestrine
