/*
 * Shows a name as a label and swaps it for a line edit in the same place when it is clicked. A
 * stacked layout holds both widgets, and which of them is current is the whole editing state. The
 * event filter turns a press on the label into startEditing(), and keys in the field into commit()
 * or cancel(). The label is filled from the store at construction and after each notification, so
 * commit() writes to the store and leaves the label alone.
 */
#include "gui/panel/RenameableTitleView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedLayout>

#include "core/store/RequestStore.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/Theme.h"

namespace kestrine {

RenameableTitleView::RenameableTitleView(RequestStore& store, std::string sessionId, std::string fallbackCwd,
                                         QWidget* parent)
    : QWidget(parent), store_(store), sessionId_(std::move(sessionId)), fallbackCwd_(std::move(fallbackCwd)) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    title_ = new StyledLabel(QString(), TextStyle::title, QFont::Bold, std::nullopt);
    title_->setObjectName("title");
    title_->setToolTip("Click to rename session");
    title_->setCursor(Qt::IBeamCursor);
    title_->installEventFilter(this);
    stack_->addWidget(title_);
    field_ = new QLineEdit;
    field_->setObjectName("renameField");
    field_->setPlaceholderText("Session name");
    field_->setFont(Theme::font(TextStyle::title, QFont::Bold));
    field_->installEventFilter(this);
    stack_->addWidget(field_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    subscription_ = store_.subscribe([this] { refresh(); });
    refresh();
}

RenameableTitleView::~RenameableTitleView() {
    // The subscribed callback holds a bare `this`, so it must be gone before the members are. The
    // store therefore has to outlive this view.
    store_.unsubscribe(subscription_);
}

bool RenameableTitleView::isEditing() const {
    return stack_->currentWidget() == field_;
}

QString RenameableTitleView::text() const {
    return title_->text();
}

void RenameableTitleView::refresh() {
    // Writes to the label even while the field is shown: typed text is not disturbed, and cancel()
    // uncovers the current name.
    title_->setText(QString::fromStdString(store_.projectName(sessionId_, fallbackCwd_)));
}

void RenameableTitleView::startEditing() {
    // Refilled on every start, which drops whatever a cancelled edit left behind.
    field_->setText(title_->text());
    stack_->setCurrentWidget(field_);
    field_->setFocus();
    field_->selectAll();
}

void RenameableTitleView::commit() {
    // The store trims the name and ignores a session it no longer knows.
    store_.renameSession(sessionId_, field_->text().toStdString());
    stack_->setCurrentWidget(title_);
}

void RenameableTitleView::cancel() {
    stack_->setCurrentWidget(title_);
}

bool RenameableTitleView::eventFilter(QObject* watched, QEvent* event) {
    // Any mouse button starts the edit.
    if (watched == title_ && event->type() == QEvent::MouseButtonPress) {
        startEditing();
        return true;
    }
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        // Both keys end here: a line edit hands Return on to its parents, where the panel would
        // take it as an answer to the request once the field has gone.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            cancel();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrine
