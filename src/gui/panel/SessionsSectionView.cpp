/*
 * Keeps one row widget per session in step with the store. Store changes arrive in
 * sessionChanged(), which drops a row or redraws just that one, so the other rows and a field
 * being typed in are left alone. list_ holds which session is being renamed and the typed text,
 * and redraw() reads it to choose between a normal and an editing row; list_ must therefore change
 * before redraw() is called. rows_ maps ids to widgets, and field_ points into the editing row, so
 * it has to be cleared whenever that row goes.
 */
#include "gui/panel/SessionsSectionView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/panel/TimeAgoFormatter.h"
#include "core/store/RequestStore.h"
#include "gui/panel/SessionRowView.h"
#include "gui/style/RoundedBox.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolButton.h"
#include "gui/style/Theme.h"

namespace kestrine {

namespace {

// Whether `a` is listed above `b`: newest first, and by id among those seen at the same moment, as
// SessionList orders them.
bool listedBefore(const SessionInfo& a, const SessionInfo& b) {
    // The id breaks ties, so two different sessions never count as equal and redraw() gets one
    // definite position. Of "a" and "b" seen at the same moment, "a" comes first.
    return a.lastSeen != b.lastSeen ? a.lastSeen > b.lastSeen : a.id < b.id;
}

void discard(QWidget* row) {
    // A row may be in the middle of its own click; it goes once that has returned.
    row->setObjectName(QString());
    // Until it is deleted the row is still a child of the list, though no longer in the layout.
    // Hiding keeps it from showing over its replacement, and the cleared name keeps a search by
    // object name from finding it.
    row->hide();
    row->deleteLater();
}

}  // namespace

SessionsSectionView::SessionsSectionView(RequestStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);
    auto* heading = new StyledLabel("SESSIONS", TextStyle::caption, QFont::DemiBold, NamedColor::secondary);
    heading->setContentsMargins(12, 8, 12, 4);
    column->addWidget(heading);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    column_ = new QVBoxLayout(list);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->setAlignment(Qt::AlignTop);
    scroll_->setWidget(list);
    column->addWidget(scroll_);
    // The sessions come sorted, so each row can simply be appended; afterwards redraw() finds the
    // place for a single row.
    for (const SessionInfo& session : SessionList::sortedByLastSeen(store_.sessions())) {
        QWidget* row = normalRow(session);
        rows_[session.id] = row;
        column_->addWidget(row);
    }
    fitHeight();
    subscription_ = store_.subscribeChanges([this](const StoreChange& change) { sessionChanged(change); });
    ages_.setInterval(kAgeRefreshMilliseconds);
    // Hidden rows are not refreshed; showEvent() catches up when the section appears again.
    connect(&ages_, &QTimer::timeout, this, [this] {
        if (isVisible())
            refreshAges();
    });
    ages_.start();
}

SessionsSectionView::~SessionsSectionView() {
    // The callback captures `this`, so it must not outlive this object, and the store must still
    // exist here.
    store_.unsubscribeChanges(subscription_);
}

void SessionsSectionView::setMostRowsShown(int rows) {
    // Zero and negative limits count as one row.
    mostRows_ = std::max(rows, 1);
    fitHeight();
}

void SessionsSectionView::fitHeight() {
    // Zero means not measured yet. One row is measured once and its height then stands for all of
    // them.
    if (rowHeight_ == 0 && !rows_.empty())
        rowHeight_ = rows_.begin()->second->sizeHint().height();
    // With a row height of 40 and a limit of 4, seven rows give 160 pixels and scroll, while two
    // give 80. An empty list gets height 0.
    const int shown = std::min(static_cast<int>(rows_.size()), mostRows_);
    scroll_->setFixedHeight(shown * rowHeight_);
}

void SessionsSectionView::showEvent(QShowEvent* event) {
    refreshAges();
    QWidget::showEvent(event);
}

// Makes the given session the one being renamed; an id the store does not know is ignored. A
// session that was being renamed before is redrawn too, so that its field gives way to a normal
// row.
void SessionsSectionView::startRenaming(const std::string& sessionId) {
    const auto it = store_.sessions().find(sessionId);
    if (it == store_.sessions().end())
        return;
    // Copied first, because the next call replaces it.
    const std::optional<std::string> before = list_.renamingSessionId();
    list_.startRenaming(it->second);
    if (before && *before != sessionId)
        redraw(*before);
    redraw(sessionId);
}

// Ends the rename by storing or dropping the text. The id is copied beforehand, since it is still
// needed for the redraw once the rename is over.
void SessionsSectionView::endRenaming(bool commit) {
    const std::optional<std::string> renamed = list_.renamingSessionId();
    if (commit)
        list_.commitRename(store_);  // the store reports the new name, which redraws the row
    else
        list_.cancelRenaming();
    // Done in both cases, so the field goes away without depending on a report from the store.
    if (renamed)
        redraw(*renamed);
}

void SessionsSectionView::sessionChanged(const StoreChange& change) {
    if (change.of != StoreChange::Of::session)
        return;
    if (change.kind == StoreChange::Kind::removed)
        drop(change.id);
    else
        redraw(change.id);
}

// Removes the row of a session that is gone; an id without a row is ignored. If that session was
// being renamed, the rename ends and field_ is cleared first, because the field is deleted with
// the row.
void SessionsSectionView::drop(const std::string& sessionId) {
    const auto row = rows_.find(sessionId);
    if (row == rows_.end())
        return;
    if (list_.renamingSessionId() == sessionId) {
        list_.cancelRenaming();
        field_ = nullptr;
    }
    column_->removeWidget(row->second);
    discard(row->second);
    rows_.erase(row);
    // After the erase, as the height follows from the number of rows.
    fitHeight();
}

// Brings one session's row up to date: it adds a missing row, replaces an old one, or moves it to
// its new place. A session no longer in the store is dropped instead.
void SessionsSectionView::redraw(const std::string& sessionId) {
    const auto found = store_.sessions().find(sessionId);
    if (found == store_.sessions().end())
        return drop(sessionId);
    const SessionInfo& session = found->second;
    const bool editing = list_.renamingSessionId() == sessionId;
    // Read before the old row is taken out or hidden, and given back at the end.
    const bool hadFocus = editing && field_ && field_->hasFocus();
    QWidget* row = nullptr;
    if (const auto old = rows_.find(sessionId); old != rows_.end()) {
        // The field being typed in stays as it is; only its place may change.
        if (editing && field_ && old->second->isAncestorOf(field_)) {
            row = old->second;
            column_->removeWidget(row);
        } else {
            // The rename has ended, so the field goes with this row and field_ must not be left
            // pointing to it.
            if (old->second->isAncestorOf(field_))
                field_ = nullptr;
            column_->removeWidget(old->second);
            discard(old->second);
        }
    }
    if (!row)
        row = editing ? editingRow(session) : normalRow(session);
    rows_[sessionId] = row;
    // The position is the number of listed sessions that belong above this one. If the others were
    // last seen at 10:05, 10:03 and 10:00 and this one at 10:02, the index is 2. Sessions without
    // a row are not counted, and the old row has already left the layout, so the count matches the
    // layout's indexes.
    int index = 0;
    for (const auto& [id, other] : store_.sessions()) {
        if (id != sessionId && rows_.count(id) > 0 && listedBefore(other, session))
            ++index;
    }
    column_->insertWidget(index, row);
    // A widget added to a parent that is already visible starts out hidden.
    row->show();
    fitHeight();
    if (hadFocus && field_)
        field_->setFocus();
}

// Rewrites only the age texts; rows are neither rebuilt nor reordered. An editing row has no "age"
// label and is passed over.
void SessionsSectionView::refreshAges() {
    for (const auto& [id, row] : rows_) {
        const auto session = store_.sessions().find(id);
        auto* age = row->findChild<StyledLabel*>("age");
        if (session != store_.sessions().end() && age)
            age->setText(QString::fromStdString(TimeAgoFormatter::format(session->second.lastSeen)));
    }
}

// Only builds the widget; the caller enters it in rows_ and in the layout.
QWidget* SessionsSectionView::normalRow(const SessionInfo& session) {
    auto* row = new QWidget;
    row->setObjectName(QString::fromStdString("session:" + session.id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 4, 12, 4);
    line->setSpacing(4);
    line->addWidget(new SessionRowView(session), 1);
    auto* rename = new SymbolButton("pencil", TextStyle::caption2, NamedColor::secondary);
    rename->setObjectName("renameButton");
    rename->setToolTip("Rename");
    // The buttons keep a copy of the id, since the session reference need not be valid any more
    // when one is clicked.
    const std::string id = session.id;
    // startRenaming() replaces the very row this button sits in, which works because discard()
    // puts off the deletion. The field exists only after that call and takes the focus then.
    connect(rename, &QToolButton::clicked, this, [this, id] {
        startRenaming(id);
        if (field_)
            field_->setFocus();
    });
    line->addWidget(rename);
    auto* remove = new SymbolButton("xmark", TextStyle::caption2, NamedColor::secondary);
    remove->setObjectName("removeButton");
    remove->setToolTip("Remove session");
    // The row is not touched here; it goes when the store reports the session as removed.
    connect(remove, &QToolButton::clicked, this, [this, id] { SessionList::remove(store_, id); });
    line->addWidget(remove);
    return row;
}

// Builds the row with the name field and points field_ to it, so the row that held the previous
// field must have been dealt with before.
QWidget* SessionsSectionView::editingRow(const SessionInfo& session) {
    auto* row = new QWidget;
    row->setObjectName(QString::fromStdString("session:" + session.id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 4, 12, 4);
    line->setSpacing(8);
    auto* dot = new RoundedBox(4);
    dot->setFixedSize(8, 8);
    dot->setFill([] { return Theme::color(NamedColor::green); });
    line->addWidget(dot);
    // The text comes from list_, so it is the one kept for the rename. It is set before
    // textChanged is connected and is not reported back.
    field_ = new QLineEdit(QString::fromStdString(list_.renameText()));
    field_->setObjectName("renameField");
    field_->setPlaceholderText("Session name");
    field_->setFont(Theme::font(TextStyle::body, QFont::Medium));
    field_->installEventFilter(this);
    // Keeps list_ equal to what is typed, as commitRename() is given only the store and not the
    // field.
    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& text) { list_.setRenameText(text.toStdString()); });
    line->addWidget(field_, 1);
    auto* cancel = new SymbolButton("xmark.circle.fill", TextStyle::caption, NamedColor::secondary);
    cancel->setObjectName("cancelButton");
    connect(cancel, &QToolButton::clicked, this, [this] { endRenaming(false); });
    line->addWidget(cancel);
    return row;
}

bool SessionsSectionView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        // Both keys end here (a line edit hands Return on to its parents, where the panel would take
        // it as an answer). The field goes with the redraw, once its own event has returned.
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool commit = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (commit || key == Qt::Key_Escape) {
            // The zero timer runs once control is back in the event loop. With `this` as its
            // context, the call is dropped if the section is destroyed before then.
            QTimer::singleShot(0, this, [this, commit] { endRenaming(commit); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrine
