/*
 * Builds the sheet of release notes once, in the constructor, and does not change it afterwards.
 * The first release supplies the version in the header, so the list is expected newest first. Each
 * release becomes a section from releaseSection(), which adds one changeRow() per change, and the
 * sections stack in a scroll area above a fixed footer. The footer's button runs the caller's
 * callback; the view does not close itself.
 */
#include "gui/updates/WhatsNewView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "gui/style/DividerLine.h"
#include "gui/style/RoundedBox.h"
#include "gui/style/SheetCard.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolLabel.h"
#include "gui/style/Theme.h"
#include "gui/style/ThinScrollBarStyle.h"

namespace kestrine {
namespace {

// There is no default case, so a compiler can warn when a new ChangeType is left out; badgeLabel()
// needs the same addition. The last return covers values outside the enumeration.
NamedColor badgeColor(ChangeType type) {
    switch (type) {
        case ChangeType::new_:
            return NamedColor::green;
        case ChangeType::changed:
            return NamedColor::blue;
        case ChangeType::fixed:
            return NamedColor::orange;
        case ChangeType::removed:
            return NamedColor::red;
    }
    return NamedColor::secondary;
}

// The row is returned without a parent; the layout it is added to gives it one, and with that an
// owner.
QWidget* changeRow(const ChangelogChange& change) {
    auto* row = new QWidget;
    row->setObjectName("change");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // The badge sits left in a fixed column, so the texts of all lines start at one edge.
    auto* column = new QWidget;
    column->setFixedWidth(72);
    auto* columnLayout = new QHBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    const NamedColor color = badgeColor(change.type);
    auto* badge = new RoundedBox(4);
    badge->setObjectName("badge");
    // The fill is a function holding the colour's name, not a finished QColor, so each call
    // resolves it against the palette in use then.
    badge->setFill([color] { return Theme::color(color, 0.12); });
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(6, 2, 6, 2);
    badgeLayout->addWidget(new StyledLabel(WhatsNewView::badgeLabel(change.type).toUpper(),
                                           TextStyle::caption2, QFont::Bold, color));
    columnLayout->addWidget(badge);
    // The stretch takes the rest of the 72 pixels, so a short badge keeps its own width.
    columnLayout->addStretch(1);
    // Aligned to the top, the badge stays beside the first line when the text wraps.
    line->addWidget(column, 0, Qt::AlignTop);
    auto* text =
        new StyledLabel(QString::fromStdString(change.text), TextStyle::callout, QFont::Normal, std::nullopt);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    return row;
}

}  // namespace

QString WhatsNewView::badgeLabel(ChangeType type) {
    switch (type) {
        case ChangeType::new_:
            return "New";
        case ChangeType::changed:
            return "Changed";
        case ChangeType::fixed:
            return "Fixed";
        case ChangeType::removed:
            return "Removed";
    }
    return {};
}

WhatsNewView::WhatsNewView(std::vector<ChangelogRelease> releases, std::function<void()> onDismiss,
                           QWidget* parent)
    : QWidget(parent) {
    setObjectName("whatsNew");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new SheetCard(kWidth);
    outer->addWidget(card);
    QVBoxLayout* column = card->column();
    StyledLabel* version = nullptr;
    // front() needs at least one release. With none, no version label is made and the list below
    // holds only its stretch.
    if (!releases.empty()) {
        version = new StyledLabel("Version " + QString::fromStdString(releases.front().version),
                                  TextStyle::subheadline, QFont::Normal, NamedColor::secondary);
        version->setObjectName("version");
    }
    card->addHeader(new SymbolLabel("sparkles", 32, NamedColor::orange), "What's New", version, 8);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the viewport, which makes long texts wrap; with the horizontal
    // bar off, text that did not wrap would be cut.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBarStyle::apply(scroll->verticalScrollBar());
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(20, 20, 20, 20);
    listLayout->setSpacing(20);
    // A lone release gets no header of its own, as the sheet's header already names its version.
    for (const ChangelogRelease& release : releases)
        listLayout->addWidget(releaseSection(release, releases.size() > 1));
    // Takes up spare height, so that a short list stays at the top with its sections unstretched.
    listLayout->addStretch(1);
    scroll->setWidget(list);
    // As tall as the releases need, up to what leaves the panel's header in view.
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), 360));
    column->addWidget(scroll, 1);
    column->addWidget(new DividerLine(Qt::Horizontal));

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    continue_ = SheetCard::prominentButton("Continue");
    continue_->setObjectName("continue");
    // The callback is moved into the connection and lives as long as it does. An empty one is
    // allowed and makes the button do nothing.
    connect(continue_, &QPushButton::clicked, this, [onDismiss = std::move(onDismiss)] {
        if (onDismiss)
            onDismiss();
    });
    footer->addWidget(continue_);
    column->addLayout(footer);
}

// Returns a section without a parent for the caller's layout to adopt. The changes keep the order
// they have in the release.
QWidget* WhatsNewView::releaseSection(const ChangelogRelease& release, bool withHeader) {
    auto* section = new QWidget;
    section->setObjectName("release");
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (withHeader) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* version = new StyledLabel("v" + QString::fromStdString(release.version), TextStyle::headline,
                                        QFont::DemiBold, std::nullopt);
        version->setObjectName("releaseVersion");
        row->addWidget(version);
        row->addWidget(new StyledLabel(QString::fromStdString(release.date), TextStyle::caption,
                                       QFont::Normal, NamedColor::secondary));
        row->addStretch(1);
        column->addLayout(row);
    }
    auto* highlights = new StyledLabel(QString::fromStdString(release.highlights), TextStyle::subheadline,
                                       QFont::Normal, NamedColor::secondary);
    highlights->setWordWrap(true);
    column->addWidget(highlights);
    for (const ChangelogChange& change : release.changes)
        column->addWidget(changeRow(change));
    return section;
}

}  // namespace kestrine
