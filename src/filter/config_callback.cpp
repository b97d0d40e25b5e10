#include "filter/config_callback.h"

#include <cstring>
#include <memory>
#include <new>

#include "filter/start_end_callbacks.h"
#include "tables/startup_tables.h"
#include "dialog/config_dialog.h"
#include "dialog/dialog_ids.h"
#include "filter/filter_instance.h"
#include "platform/dialog_controls.h"

namespace vanisk {

namespace {

// Empties every reference to a heap block without releasing anything.
void forgetBlocks(FilterInstance& instance) {
    instance.blackBitmap = MaskBitmap{};
    instance.whiteBitmap = MaskBitmap{};
    instance.interpBitmap = MaskBitmap{};
    forgetStartupTables(instance);
}

}  // namespace

void restoreFromSnapshot(FilterInstance& instance, const FilterInstance& snapshot) {
    // While the dialog was open the preview's stop and restart may have
    // released the blocks the snapshot refers to and built new ones: release
    // what the instance owns now, then bring back every other field. The next
    // start loads and builds again from the restored settings.
    releaseInstanceBlocks(instance);
    std::memcpy(static_cast<void*>(&instance), &snapshot, sizeof instance);
    forgetBlocks(instance);
}

int configureInstance(FilterInstance& instance, PreviewInterface* preview, void* moduleInstance, WindowHandle parent) {
    // Some 64 KiB: kept off the host thread's stack.
    const std::unique_ptr<FilterInstance> snapshot(new (std::nothrow) FilterInstance);
    if (!snapshot) return 1;  // as if the dialog could not be shown: nothing changed
    std::memcpy(static_cast<void*>(snapshot.get()), &instance, sizeof instance);

    instance.previewInterface = preview;
    ConfigDialog dialog(instance);
    const int result = platform::runModalDialog(moduleInstance, dialog_ids::kDialogResource, parent, dialog);
    if (result == 0) return 0;
    restoreFromSnapshot(instance, *snapshot);
    return 1;
}

int VD_CDECL configCallback(FilterActivation* activation, const FilterFunctions*, WindowHandle parent) {
    try {
        FilterInstance& instance = *static_cast<FilterInstance*>(activation->filterData);
        void* moduleInstance = activation->filter != nullptr && activation->filter->module != nullptr
                                   ? activation->filter->module->instanceHandle
                                   : nullptr;
        return configureInstance(instance, activation->preview, moduleInstance, parent);
    } catch (...) {
        // Nothing in the dialog throws; an exception must not reach the host all the same.
        return 1;
    }
}

}  // namespace vanisk
