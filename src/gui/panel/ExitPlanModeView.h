#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "core/panel/PlanChoices.h"

namespace kestrine {

class BodyStyleSettings;
class PanelActions;
class PendingRequest;

// The agent's plan and "Approve this plan?": each numbered choice allows the plan and selects the
// same choice in the agent's own prompt; feedback sends the plan back to be revised. The choices are
// those of the Claude Code version the session runs.
class ExitPlanModeView : public QWidget {
    Q_OBJECT

public:
    ExitPlanModeView(std::shared_ptr<PendingRequest> request, std::vector<PlanChoice> choices,
                     PanelActions& actions, BodyStyleSettings& bodyStyle, QWidget* parent = nullptr);

    const std::vector<PlanChoice>& choices() const { return choices_; }
    void choose(std::size_t position);
    void sendFeedback(const std::string& text);

private:
    std::shared_ptr<PendingRequest> request_;
    std::vector<PlanChoice> choices_;
    PanelActions& actions_;
};

}  // namespace kestrine
