/*
 * Picks the inner loops for a path the machine supports, leaving the scalar loops and no two-pass
 * loops wherever a path sets nothing.
 */
#include "render/detail/MapperKernels.h"

#include <cstdint>
#include <cstdlib>

#include "render/PolygonMapper.h"

namespace pm::detail {

Kernels kernelsFor(MapperPath path, const KernelBitmap& source) {
    Kernels k;
    switch (availableMapperPath(path)) {
        case MapperPath::Avx2: {
            k.span = detail::spanBgraAvx2;
            k.project = detail::projectAvx2;
            // Its texel offsets are 32-bit.
            const std::int64_t reach = (static_cast<std::int64_t>(source.height) + 1) *
                                       std::abs(static_cast<std::int64_t>(source.pitch));
            k.sample =
                reach < (std::int64_t{1} << 31) ? detail::sampleBgraAvx2 : detail::sampleBgraSse2;
            k.rowBlend = detail::rowBlendAvx2;
            k.columnBlend = detail::columnBlendAvx2;
            k.rowBlendGroups = detail::rowBlendGroupsAvx2;
            k.rowsBlendGroups = detail::rowsBlendGroupsAvx2;
            k.mix = detail::mixSamplesAvx2;
            k.columnBlendMix = detail::columnBlendMixAvx2;
            break;
        }
        // The SSE2 path leaves rowBlend null, so no level on this path is drawn in two passes.
        case MapperPath::Sse2:
            k.span = detail::spanBgraSse2;
            k.sample = detail::sampleBgraSse2;
            k.mix = detail::mixSamplesSse2;
            break;
        default:
            break;
    }
    return k;
}

}  // namespace pm::detail
