/*
 * Builds a row with the symbol, name, count badge and the settings and close buttons, then keeps
 * the badge in step with the store. The constructor subscribes refresh to the store and the
 * destructor ends that subscription, so the store has to outlive the header.
 */
#include "gui/panel/HeaderView.h"

#include <QHBoxLayout>

#include "core/store/RequestStore.h"
#include "gui/style/RoundedBox.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolButton.h"
#include "gui/style/SymbolLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {

HeaderView::HeaderView(RequestStore& store, std::function<void()> showSettings, QWidget* parent)
    : QWidget(parent), store_(store) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(new SymbolLabel("bell.fill", TextStyle::headline, NamedColor::orange));
    row->addWidget(new StyledLabel("Kestrine", TextStyle::headline, QFont::DemiBold, std::nullopt));

    // The count sits on an orange capsule: a radius larger than any height rounds the ends fully.
    auto* capsule = new RoundedBox(100);
    capsule->setObjectName("badge");
    capsule->setFill([] { return Theme::color(NamedColor::orange, 0.2); });
    auto* inside = new QHBoxLayout(capsule);
    inside->setContentsMargins(8, 2, 8, 2);
    badge_ = new StyledLabel(QString(), TextStyle::caption, QFont::Normal, std::nullopt);
    inside->addWidget(badge_);
    row->addWidget(capsule);
    row->addStretch(1);

    auto* settings = new SymbolButton("gearshape", TextStyle::body, NamedColor::secondary);
    settings->setObjectName("settingsButton");
    settings->setToolTip("Settings");
    connect(settings, &QToolButton::clicked, this, [showSettings = std::move(showSettings)] {
        // The settings callback is optional; without one the button does nothing.
        if (showSettings)
            showSettings();
    });
    row->addWidget(settings);
    auto* close = new SymbolButton("xmark.circle", TextStyle::body, NamedColor::secondary);
    close->setObjectName("closeButton");
    close->setToolTip("Close");
    connect(close, &QToolButton::clicked, this, [this] {
        // The handler is looked up at each click, so it may be set or replaced after the header is
        // built.
        if (store_.onDismissPanel)
            store_.onDismissPanel();
    });
    row->addWidget(close);

    subscription_ = store_.subscribe([this] { refresh(); });
    // Fills the badge at once instead of waiting for the first store change.
    refresh();
}

HeaderView::~HeaderView() {
    // The subscribed function captures this and must not be called once the header is gone.
    store_.unsubscribe(subscription_);
}

QString HeaderView::badgeText() const {
    // isHidden reports only the capsule's own state, so the text is given even while the panel
    // itself isn't on screen.
    return badge_->parentWidget()->isHidden() ? QString() : badge_->text();
}

void HeaderView::refresh() {
    const std::size_t count = store_.badgeCount();
    badge_->setText(QString::number(count) + " pending");
    // The label's parent is the capsule, because it was added to the capsule's layout; the cast
    // relies on that.
    auto* capsule = static_cast<RoundedBox*>(badge_->parentWidget());
    // A count of 3 shows "3 pending", while 0 hides the whole capsule.
    capsule->setVisible(count > 0);
}

}  // namespace kestrine
