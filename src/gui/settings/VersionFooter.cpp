/*
 * Shows the version and build number as one dim line, held in the middle by equal stretches on
 * both sides.
 */
#include "gui/settings/VersionFooter.h"

#include <QHBoxLayout>

#include "core/prefs/AppVersion.h"
#include "gui/style/StyledLabel.h"

namespace kestrine {

VersionFooter::VersionFooter(QWidget* parent) : QWidget(parent) {
    setObjectName("versionFooter");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 0);
    row->addStretch(1);
    row->addWidget(new StyledLabel(text(), TextStyle::caption, QFont::Normal, NamedColor::tertiary));
    row->addStretch(1);
}

QString VersionFooter::text() {
    // Each arg() fills the lowest numbered marker left, so the version has to come before the
    // build: 2.0 and 7 give "Kestrine v2.0 (7)".
    return QString("Kestrine v%1 (%2)").arg(AppVersion::version).arg(AppVersion::build);
}

}  // namespace kestrine
