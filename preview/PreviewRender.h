#pragma once

#include "render/ImageBuffer.h"
#include "render/RenderModes.h"

namespace pm {
class ImageCache;
class ProjectRenderer;
}  // namespace pm

namespace pm::preview {

// One preview frame, still or played: the renderer's frame at `time` (normalized, of whatever it
// is set to draw) into `target`, drawing each picture as far as it is loaded so that the preview
// never waits; with `alpha` its transparency is shown over a checkerboard. Returns how far the
// pictures were loaded.
RenderQuality renderPreviewFrame(ProjectRenderer& renderer, ImageCache* cache, double time,
                                 const ImageBuffer& target, bool alpha);

}  // namespace pm::preview
