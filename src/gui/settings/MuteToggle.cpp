/*
 * Keeps the check box and the store's mute flag equal in both directions; each side writes only on
 * a difference, which ends the echo of a change.
 */
#include "gui/settings/MuteToggle.h"

#include "core/store/RequestStore.h"

namespace kestrine {

MuteToggle::MuteToggle(RequestStore& store, QWidget* parent) : QCheckBox("Muted", parent), store_(store) {
    setObjectName("muteToggle");
    setChecked(store_.isMuted());
    connect(this, &QCheckBox::toggled, this, [this](bool muted) {
        if (store_.isMuted() != muted)
            store_.setMuted(muted);
    });
    subscription_ = store_.subscribe([this] {
        if (isChecked() != store_.isMuted())
            setChecked(store_.isMuted());
    });
}

// The store's callback captures this, so it is removed before the check box goes.
MuteToggle::~MuteToggle() {
    store_.unsubscribe(subscription_);
}

}  // namespace kestrine
