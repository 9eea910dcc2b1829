// Writes the motion templates that come with the program under the folder given.
// usage: make_templates FOLDER
#include <cstdio>
#include <string>

#include "document/ShippedTemplates.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_templates FOLDER\n");
        return 2;
    }
    std::string problem;
    if (!pm::templates::writeShippedTemplates(argv[1], &problem)) {
        std::fprintf(stderr, "make_templates: could not write %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
