#include "processing/run_callback.h"

#include <cstring>

#include "instance/filter_instance.h"

namespace vanisk {

// Placeholder until the frame stages land: frames pass as a plain copy.
int VD_CDECL runCallback(const FilterActivation* activation, const FilterFunctions*) {
    const FrameRecord& source = *activation->source;
    const FrameRecord& destination = *activation->destination;
    for (int row = 0; row < source.height; ++row) {
        std::memcpy(reinterpret_cast<uint8_t*>(destination.rows) + row * destination.pitch,
                    reinterpret_cast<const uint8_t*>(source.rows) + row * source.pitch,
                    static_cast<std::size_t>(source.width) * 4);
    }
    return 0;
}

}  // namespace vanisk
