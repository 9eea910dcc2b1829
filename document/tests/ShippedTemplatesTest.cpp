/*
 * Writes every shipped motion template to a fresh temporary folder, then lays each in turn onto
 * one 7-second scene of a new document and checks the motion against words in the template's name.
 * A parameter's change is its value at the scene's end (time 1.0) minus its value at the start
 * (time 0.0). The name's words decide which changes must be large, which must stay near zero, and
 * in which direction. Every template goes onto the same scene, so each check relies on a template
 * replacing the keys the one before left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "core/MotionParameter.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "document/ShippedTemplates.h"
#include "document/TemplateFile.h"

namespace pm::templates {
namespace {

// Substring match, so one name can satisfy several words: a name holding both "Zoom In" and "Slow"
// must pass both checks.
bool says(const std::string& name, const char* words) {
    return name.find(words) != std::string::npos;
}

// Each template, written and laid onto a scene, moves the camera as its name says: zoom in or
// out, pan in its directions, turn into or out of place, reveal from a tilt or a blur, or hold.
TEST(ShippedTemplates, EveryTemplateLoadsAndMovesAsItsNameSays) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / "pm-shipped-templates";
    // Clears what an earlier run left, so only the files written now are found.
    std::filesystem::remove_all(root);
    std::string problem;
    ASSERT_TRUE(writeShippedTemplates(root, &problem)) << problem;
    const auto& all = shippedTemplates();
    EXPECT_GE(all.size(), 24u);
    std::set<std::string> folders;
    std::set<std::string> names;

    ProjectDocument document;
    Project& project = document.context().project();
    const int id = project.insertSceneAt(project.projectLength(), "", 7 * kTicksPerSecond);
    ASSERT_GE(id, 0);
    for (const ShippedTemplate& t : all) {
        SCOPED_TRACE(t.name);
        folders.insert(t.folder);
        // insert().second is false when the name was already seen, so a name used twice fails even
        // across different folders.
        EXPECT_TRUE(names.insert(t.name).second) << "named twice";
        const std::filesystem::path file = root / t.folder / (t.name + ".mzt");
        ASSERT_TRUE(isMotionTemplate(file));
        ASSERT_TRUE(applyMotionTemplate(document.context(), id, file));
        const Scene& scene = *project.sceneById(id);
        EXPECT_EQ(project.lengthOf(id), 7 * kTicksPerSecond);  // the scene keeps its length
        std::map<int, double> change;
        for (int p = 0; p < kParameterCount; ++p) {
            change[p] = scene.evaluate(p, 1.0f) - scene.evaluate(p, 0.0f);
        }
        const auto at = [&](int p, float time) { return scene.evaluate(p, time); };
        if (says(t.name, "Zoom In")) {
            EXPECT_GT(change[Scale], 0.1);
        } else if (says(t.name, "Zoom Out")) {
            EXPECT_LT(change[Scale], -0.1);
        } else {
            EXPECT_NEAR(change[Scale], 0.0, 1e-6);
        }
        if (says(t.name, "Slow")) {
            EXPECT_LT(std::abs(change[Scale]), 0.3);
        }
        if (says(t.name, "Fast")) {
            EXPECT_GT(std::abs(change[Scale]), 0.9);
        }
        // Comparing with says() checks both ways: a name with "Left" must move X below -0.05, and
        // a name without it must not.
        EXPECT_EQ(change[PosX] < -0.05, says(t.name, "Left"));
        EXPECT_EQ(change[PosX] > 0.05, says(t.name, "Right"));
        EXPECT_EQ(change[PosY] < -0.05, says(t.name, "Up"));
        EXPECT_EQ(change[PosY] > 0.05, says(t.name, "Down"));
        if (says(t.name, "Rotate In")) {
            EXPECT_GT(std::abs(at(Angle, 0.0f)), 0.1);
            EXPECT_NEAR(at(Angle, 1.0f), 0.0, 1e-6);
        } else if (says(t.name, "Rotate Out")) {
            EXPECT_NEAR(at(Angle, 0.0f), 0.0, 1e-6);
            EXPECT_GT(std::abs(at(Angle, 1.0f)), 0.1);
        } else {
            EXPECT_NEAR(change[Angle], 0.0, 1e-6);
        }
        if (says(t.name, "Tilt Reveal")) {
            EXPECT_GT(std::abs(at(CamAngleA, 0.0f)) + std::abs(at(CamAngleB, 0.0f)), 0.3);
            EXPECT_NEAR(at(CamAngleA, 1.0f), 0.0, 1e-6);
            EXPECT_NEAR(at(CamAngleB, 1.0f), 0.0, 1e-6);
        } else {
            EXPECT_NEAR(change[CamAngleA] + change[CamAngleB], 0.0, 1e-6);
        }
        // Holds in both directions: a "Blur In" name must start above 10 and end at exactly 0, and
        // no other template may do both.
        EXPECT_EQ(says(t.name, "Blur In"), at(Blur, 0.0f) > 10.0 && at(Blur, 1.0f) == 0.0);
        if (t.name == "Hold") {
            for (const auto& [p, d] : change) {
                EXPECT_NEAR(d, 0.0, 1e-6) << p;
            }
        }
    }
    EXPECT_GE(folders.size(), 4u);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace pm::templates
