// No dialog can be shown outside Windows: the configuration callback then
// behaves as after "Cancel".
#include "platform/dialog_controls.h"

namespace vanisk::platform {

int runModalDialog(void*, int, WindowHandle, DialogMessageHandler&) { return kDialogFailed; }

}  // namespace vanisk::platform
