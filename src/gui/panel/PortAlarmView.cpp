/*
 * Fills a red BannerCard with the headline and explanation that a PortHolder supplies, and reads
 * both back from the labels that show them.
 */
#include "gui/panel/PortAlarmView.h"

#include <QVBoxLayout>

#include "gui/style/StyledLabel.h"

namespace kestrine {

PortAlarmView::PortAlarmView(const PortHolder& holder, QWidget* parent)
    : BannerCard("exclamationmark.triangle.fill", NamedColor::red, 0.10,
                 QString::fromStdString(holder.headline()), parent) {
    setObjectName("portAlarm");
    // The base class has already made this label from the headline passed to it; here it only gets
    // its own object name.
    headlineLabel()->setObjectName("portAlarmTitle");

    auto* explanation = new StyledLabel(QString::fromStdString(holder.explanation()), TextStyle::caption,
                                        QFont::Normal, NamedColor::secondary);
    explanation->setObjectName("portAlarmText");
    explanation->setWordWrap(true);
    // Lets the user select and copy parts of the explanation.
    explanation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    explanation_ = explanation;
    body()->addWidget(explanation);
}

QString PortAlarmView::headline() const {
    return headlineLabel()->text();
}
QString PortAlarmView::explanation() const {
    return explanation_->text();
}

}  // namespace kestrine
