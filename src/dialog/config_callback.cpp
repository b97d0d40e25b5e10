#include "dialog/config_callback.h"

#include "instance/filter_instance.h"

namespace vanisk {

// Placeholder until the dialog lands: no dialog can be shown, which the
// callback reports as a Cancel.
int VD_CDECL configCallback(FilterActivation*, const FilterFunctions*, WindowHandle) { return 1; }

}  // namespace vanisk
