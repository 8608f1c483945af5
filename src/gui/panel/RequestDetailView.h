#pragma once

#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

#include "core/panel/RequestDetailState.h"
#include "core/util/Clock.h"

namespace kestrine {

class BodyStyleSettings;
class ClickableBox;
class DetailFooterView;
class PanelActions;
class PendingRequest;
class StyledLabel;

// One permission request while its hook waits: what the agent wants to do, the tool's input, the
// time left, and Deny / Allow / Always; questions and plans get their own forms. The keyboard works
// through handleKey, which the panel calls for keys outside editable text.
class RequestDetailView : public QWidget {
    Q_OBJECT

public:
    RequestDetailView(std::shared_ptr<PendingRequest> request, PanelActions& actions, const Clock& clock,
                      BodyStyleSettings& bodyStyle, QWidget* parent = nullptr);

    const std::shared_ptr<PendingRequest>& request() const { return request_; }
    const RequestDetailState& state() const { return state_; }
    // Gives whether the key was used.
    bool handleKey(PanelKey key);
    // Recomputes the countdown; the view's own timer calls it every second.
    void tick();

    StyledLabel* countdown() const { return countdown_; }
    ClickableBox* decisionButton(ActionButton button) const;
    DetailFooterView* footer() const { return footer_; }

private:
    QWidget* header();
    QWidget* content();
    QWidget* decisionBar();
    void perform(DetailCommand command);
    void refreshFocus();

    std::shared_ptr<PendingRequest> request_;
    PanelActions& actions_;
    const Clock& clock_;
    BodyStyleSettings& bodyStyle_;
    RequestDetailState state_;
    QTimer timer_;
    StyledLabel* countdown_ = nullptr;
    std::map<ActionButton, ClickableBox*> buttons_;
    DetailFooterView* footer_ = nullptr;
};

}  // namespace kestrine
