/*
 * Renders a whole frame (FieldMode::Frame) at `time` with pictures as loaded, then, when alpha is
 * set, blends the target in place over the checkerboard, returning the render's quality.
 */
#include "preview/PreviewRender.h"

#include "preview/AlphaDisplay.h"
#include "render/ProjectRenderer.h"
#include "render/RenderEntry.h"

namespace pm::preview {

RenderQuality renderPreviewFrame(ProjectRenderer& renderer, ImageCache* cache, double time,
                                 const ImageBuffer& target, bool alpha) {
    const RenderQuality quality =
        renderAt(renderer, cache, time, target, FieldMode::Frame, 1.0f, PictureAccess::AsLoaded);
    if (alpha) {
        showAlphaOverCheckerboard(target.pixels, static_cast<int>(target.width),
                                  static_cast<int>(target.height), target.pitch);
    }
    return quality;
}

}  // namespace pm::preview
