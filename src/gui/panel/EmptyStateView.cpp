/*
 * Stacks a symbol, a title and a two-line hint in the middle of the page; the content is fixed and
 * nothing updates it later.
 */
#include "gui/panel/EmptyStateView.h"

#include <QVBoxLayout>

#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"

namespace kestrine {

EmptyStateView::EmptyStateView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    // This stretch and the equal one at the end share the spare height, keeping the group
    // vertically centred.
    column->addStretch(1);
    column->addWidget(new SymbolLabel("bell.slash", 40, NamedColor::secondary), 0, Qt::AlignHCenter);
    auto* title =
        new StyledLabel("No pending requests", TextStyle::title3, QFont::Normal, NamedColor::secondary);
    title->setObjectName("title");
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* hint = new StyledLabel("Claude Code permission requests\nwill appear here", TextStyle::caption,
                                 QFont::Normal, NamedColor::tertiary);
    hint->setObjectName("hint");
    // Centres the two lines against each other; the layout flag below only centres the label as a
    // whole.
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

}  // namespace kestrine
