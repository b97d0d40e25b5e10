// The configuration dialog's message handling over one instance: every
// control writes its setting at once and asks the host's preview to show it.
#pragma once

#include "filter/alpha_proposal.h"  // proposedAlpha, with moduleDefaults' DEFAULT_ALPHA_T and _M
#include "filter/filter_instance.h"
#include "platform/dialog_controls.h"

namespace vanisk {

class ConfigDialog final : public platform::DialogMessageHandler {
public:
    explicit ConfigDialog(FilterInstance& instance) : instance_(instance) {}

    bool initDialog(platform::DialogControls& controls) override;
    bool command(platform::DialogControls& controls, int controlId) override;
    bool scroll(platform::DialogControls& controls, int controlId) override;

private:
    void numberBoxChanged(platform::DialogControls& controls, int controlId);
    void stepPosition(platform::DialogControls& controls, int controlId);
    void selectSide(platform::DialogControls& controls, int controlId);
    void chooseBitmap(platform::DialogControls& controls);
    void zeroBlurs(platform::DialogControls& controls);
    void restoreDefaults(platform::DialogControls& controls);
    void openHelp(platform::DialogControls& controls);

    FilterInstance& instance_;
};

}  // namespace vanisk
