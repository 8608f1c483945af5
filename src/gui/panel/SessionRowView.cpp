/*
 * Lays out one session as a dot, a title above a subtitle, and an age, all read from the given
 * SessionInfo at construction. The row keeps nothing of the session, so new data needs a new row;
 * only the age is later rewritten from outside, by SessionsSectionView.
 */
#include "gui/panel/SessionRowView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/panel/SessionList.h"
#include "core/panel/TimeAgoFormatter.h"
#include "gui/panel/ElidedLabel.h"
#include "gui/style/RoundedBox.h"
#include "gui/style/Theme.h"

namespace kestrine {

SessionRowView::SessionRowView(const SessionInfo& session, QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(8);
    // The 4 is half of the 8 pixel side, which makes the box a dot.
    auto* dot = new RoundedBox(4);
    dot->setFixedSize(8, 8);
    dot->setFill([] { return Theme::color(NamedColor::green); });
    line->addWidget(dot);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* name = new ElidedLabel(QString::fromStdString(SessionList::title(session)), TextStyle::body,
                                 QFont::Medium, std::nullopt);
    name->setObjectName("title");
    column->addWidget(name);
    const SessionList::Subtitle subtitle = SessionList::subtitle(session);
    auto* second = new ElidedLabel(QString::fromStdString(subtitle.text), TextStyle::caption2, QFont::Normal,
                                   NamedColor::tertiary);
    second->setObjectName("subtitle");
    // SessionList decides along with the text whether it is to be set in a fixed-width font.
    if (subtitle.monospaced)
        second->setFont(Theme::monospacedFont(TextStyle::caption2));
    column->addWidget(second);
    // The texts take the spare width, which pushes the age to the right edge.
    line->addLayout(column, 1);

    auto* age = new StyledLabel(QString::fromStdString(TimeAgoFormatter::format(session.lastSeen)),
                                TextStyle::caption2, QFont::Normal, NamedColor::secondary);
    // SessionsSectionView::refreshAges() finds this label by the name "age" and the type
    // StyledLabel. If either changes, the ages stop advancing.
    age->setObjectName("age");
    line->addWidget(age);
}

}  // namespace kestrine
