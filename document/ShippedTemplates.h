#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/MotionParameter.h"

namespace pm::templates {

// The motion templates that come with the program, made by a generator at build time rather than
// by hand: each a folder, a name that says what the camera does, and the values its parameters
// go through from the scene's start to its end (a parameter not listed keeps its default).
struct ShippedTemplate {
    struct Move {
        MotionParameter parameter;
        float from = 0.0f;
        float to = 0.0f;
    };
    std::string folder;
    std::string name;
    std::vector<Move> moves;
};

const std::vector<ShippedTemplate>& shippedTemplates();

// Writes every shipped template as root/folder/name.mzt; false, with the first file that could
// not be written in `problem`, when one fails.
bool writeShippedTemplates(const std::filesystem::path& root, std::string* problem);

}  // namespace pm::templates
