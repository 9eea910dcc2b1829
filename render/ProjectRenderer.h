#pragma once

#include <memory>
#include <mutex>

#include "render/RenderScratch.h"
#include "render/Renderer.h"

namespace pm {

class ProjectContext;
class Scene;

// Draws whole project frames: the background alone, one scene, or the two scenes of a transition
// mixed by the next scene's 12-bit weight.
class ProjectRenderer : public Renderer {
public:
    explicit ProjectRenderer(ProjectContext& context)
        : m_context(context), m_scratch(std::make_unique<RenderScratch>()) {}

    // `time` is a normalized project time. Full when only background was drawn, otherwise the
    // lowest quality of the scenes drawn.
    RenderQuality renderFrame(double time, const ImageBuffer& target, FieldMode fields,
                              float yScale, PictureAccess access) override;
    RenderQuality renderField(double time, const ImageBuffer& fieldTarget, bool isFirstField,
                              float yScale, PictureAccess access) override;

    // Bands each scene's cells are drawn in (0: one per processor).
    void setBands(int bands) { m_bands = bands; }
    // Whether zooming scenes mix in the finer picture level between two levels' thresholds (on
    // by default; SceneRenderer::setLevelBlend).
    void setLevelBlend(bool on) { m_levelBlend = on; }
    // The preview's crop mode (SceneRenderer::setOverscan).
    void setOverscan(double x, double y) {
        m_overscanX = x;
        m_overscanY = y;
    }

    // The preview of a scene being edited: frames are that scene's alone, `time` a normalized
    // time of the scene. -1 (the default) draws the project.
    void setScene(int id) { m_sceneId = id; }

    // Fills the rows of `fields` with the project's background colour.
    void fillBackground(const ImageBuffer& target, FieldMode fields = FieldMode::Frame) const;

private:
    RenderQuality renderScene(Scene& scene, double sceneTime, const ImageBuffer& target,
                              FieldMode fields, float yScale, PictureAccess access);
    RenderQuality renderScene(int index, double sceneTime, const ImageBuffer& target,
                              FieldMode fields, float yScale, PictureAccess access);

    ProjectContext& m_context;
    int m_bands = 0;
    int m_sceneId = -1;
    bool m_levelBlend = true;
    double m_overscanX = 0.0;
    double m_overscanY = 0.0;
    std::unique_ptr<RenderScratch> m_scratch;
    std::mutex m_mixLock;
    ImageBuffer m_mix;
};

}  // namespace pm
