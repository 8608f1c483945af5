#include "gui/panel/SessionsSectionView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/store/RequestStore.h"
#include "gui/panel/SessionRowView.h"
#include "gui/style/RoundedBox.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/SymbolButton.h"
#include "gui/style/Theme.h"

namespace kestrine {

SessionsSectionView::SessionsSectionView(RequestStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);
    auto* heading = new StyledLabel("SESSIONS", TextStyle::caption, QFont::DemiBold, NamedColor::secondary);
    heading->setContentsMargins(12, 8, 12, 4);
    column->addWidget(heading);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    column->addLayout(rows_);
    subscription_ = store_.subscribe([this] { rebuild(); });
    rebuild();
}

SessionsSectionView::~SessionsSectionView() {
    store_.unsubscribe(subscription_);
}

void SessionsSectionView::startRenaming(const std::string& sessionId) {
    const auto it = store_.sessions().find(sessionId);
    if (it == store_.sessions().end())
        return;
    list_.startRenaming(it->second);
    rebuild();
}

void SessionsSectionView::rebuild() {
    const bool hadFocus = field_ && field_->hasFocus();
    field_ = nullptr;
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->setObjectName(QString());
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const SessionInfo& session : SessionList::sortedByLastSeen(store_.sessions())) {
        const bool editing = list_.renamingSessionId() == session.id;
        rows_->addWidget(editing ? editingRow(session) : normalRow(session));
    }
    if (field_ && hadFocus)
        field_->setFocus();
}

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
    const std::string id = session.id;
    connect(rename, &QToolButton::clicked, this, [this, id] {
        startRenaming(id);
        if (field_)
            field_->setFocus();
    });
    line->addWidget(rename);
    auto* remove = new SymbolButton("xmark", TextStyle::caption2, NamedColor::secondary);
    remove->setObjectName("removeButton");
    remove->setToolTip("Remove session");
    connect(remove, &QToolButton::clicked, this, [this, id] { SessionList::remove(store_, id); });
    line->addWidget(remove);
    return row;
}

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
    field_ = new QLineEdit(QString::fromStdString(list_.renameText()));
    field_->setObjectName("renameField");
    field_->setPlaceholderText("Session name");
    field_->setFont(Theme::font(TextStyle::body, QFont::Medium));
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& text) { list_.setRenameText(text.toStdString()); });
    line->addWidget(field_, 1);
    auto* cancel = new SymbolButton("xmark.circle.fill", TextStyle::caption, NamedColor::secondary);
    cancel->setObjectName("cancelButton");
    connect(cancel, &QToolButton::clicked, this, [this] {
        list_.cancelRenaming();
        rebuild();
    });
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
            QTimer::singleShot(0, this, [this, commit] {
                if (commit)
                    list_.commitRename(store_);
                else
                    list_.cancelRenaming();
                rebuild();
            });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrine
