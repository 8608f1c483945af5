#pragma once

#include <QObject>
#include <QPointer>
#include <optional>

#include "core/panel/PanelKey.h"

class QKeyEvent;

namespace kestrine {

class ContentView;

// The panel's keys, handled once for the whole application: Return and the arrows act on the shown
// detail unless the keyboard focus is in editable text, where typing is never intercepted.
class PanelKeyFilter : public QObject {
    Q_OBJECT

public:
    explicit PanelKeyFilter(ContentView* content, QObject* parent = nullptr);

    static std::optional<PanelKey> panelKey(const QKeyEvent& event);
    // The focus is in a field that takes typing.
    static bool focusIsInEditableText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<ContentView> content_;
};

}  // namespace kestrine
