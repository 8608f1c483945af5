#include "gui/panel/PortAlarmView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/style/RoundedBox.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {

PortAlarmView::PortAlarmView(const PortHolder& holder, QWidget* parent) : QWidget(parent) {
    setObjectName("portAlarm");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 6, 12, 0);
    auto* box = new RoundedBox(8);
    box->setFill([] { return Theme::color(NamedColor::red, 0.10); });
    outer->addWidget(box);

    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(
        new SymbolLabel("exclamationmark.triangle.fill", TextStyle::subheadline, NamedColor::red));
    auto* headline = new StyledLabel(QString::fromStdString(holder.headline()), TextStyle::subheadline,
                                     QFont::DemiBold, std::nullopt);
    headline->setObjectName("portAlarmTitle");
    headline_ = headline;
    title->addWidget(headline);
    title->addStretch(1);
    column->addLayout(title);

    auto* explanation = new StyledLabel(QString::fromStdString(holder.explanation()), TextStyle::caption,
                                        QFont::Normal, NamedColor::secondary);
    explanation->setObjectName("portAlarmText");
    explanation->setWordWrap(true);
    explanation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    explanation_ = explanation;
    column->addWidget(explanation);
}

QString PortAlarmView::headline() const {
    return headline_->text();
}
QString PortAlarmView::explanation() const {
    return explanation_->text();
}

}  // namespace kestrine
