/*
 * Maps numeric ids to fixed English texts: captions, status lines, undo-history names, message
 * boxes and printf-style templates, all held in one constant array sorted by id. find does a
 * binary search over that array, text turns a miss into an empty string, and format fills a
 * template's %-fields from a typed argument list through formatText. A new entry must go in at its
 * place by id, because the search relies on the order and the build stops if the order is broken.
 * Some entries hold several items joined by '\n', and the template library's tip runs on from id
 * 590 into 591.
 */
#include "core/StringTable.h"

#include <algorithm>
#include <iterator>

namespace pm::strings {

namespace {

// One row of the table. The text points at a string literal, which lives for the whole program, so
// find can hand the pointer out without copying and callers may keep it.
struct Entry {
    // Ids are sparse: gaps such as 4013, between 4012 and 4014, have no row, and find reports them
    // as missing.
    int id;
    // Every row's text is non-empty, so an empty result from text() can only mean that the id has
    // no row.
    const char* text;
};

// Sorted by id.
constexpr Entry kTable[] = {
    {202, "Edit"},
    {203, "Edit Scene"},
    {204, "Edit Project"},
    {205, "Play"},
    {206, "Busy"},
    {210, "Custom"},
    {211, "Square Pixel"},
    {212, "Anamorphic 2:1"},
    {230, "Constant\nLinear\nSpline"},
    {232, "Seconds\nNTSC\nPAL\nCustom"},
    {234, "4:3\n16:9\nCustom"},
    {268, "Transition Length"},
    {269, "Scene Length"},
    {276, "Scene Templates"},
    {277, "Moving Files..."},
    {278, "Copying Files..."},
    {279, "Export To File"},
    {280, "Exporting..."},
    {281, "Enter Name:"},
    {285, "Adding Scenes..."},
    // The workspace tools' status texts.
    {350, "Drag to move the picture in the window"},
    {351, "Click to zoom in, Ctrl+click to zoom out, or drag a box to zoom to it"},
    {352, "Drag to move the viewfinder; hold Ctrl to move its anchor point instead"},
    {353,
     "Drag a corner to scale the viewfinder, its inside to move it; Ctrl+drag moves the anchor "
     "point"},
    {354, "Drag to scale the viewfinder; Shift keeps to powers of two"},
    {355,
     "Drag a corner to rotate the viewfinder, its inside to move it; Ctrl+drag moves the "
     "anchor point"},
    {357, "Drag to scale and rotate the viewfinder; Shift keeps to the rotation step"},
    {358, "Drag the centre to tilt the camera, a corner to scale and rotate, the inside to move"},
    {359, "Drag to tilt the camera"},
    {360,
     "Drag a point to move it, its handles to shape the path; Ctrl+drag moves the whole path; "
     "Delete removes the point"},
    {361, "Drag to move the point of the path"},
    {362, "Drag to shape the path at the point"},
    // The timeline's tooltips: the status text, then the tip.
    {421,
     "Drag to move the keyframe in time; Ctrl+click adds it to the selection or takes it "
     "out\nKeyframe"},
    {422,
     "Drag to move the group's keyframes in time; Ctrl+click adds them to the selection or "
     "takes them out\nGroup Keyframe"},
    {423, "If locked, it forces keyframes to be created for an entire group.\nLock/Unlock Group"},
    {500, "The current layout will be lost if you load a new layout.\nDo you wish to continue?"},
    {501,
     "The current preferences will be lost if you restore the factory settings.\nDo you wish to "
     "continue?"},
    {511, "Changing the project length will change the length of all scenes."},
    {512, "Failed to insert scene %s.\n\n%s"},
    {514, "Deleting all selected scenes?"},
    // The maximum project length, formatted in the current time display.
    {515, "The project cannot be longer than %s."},
    {516, "The file '%s' already exists!\nDo you want to overwrite it?"},
    {517, "Failed to move file: %s."},
    {518, "Failed to copy file: %s."},
    {519, "These files are no pictures, motion templates or sounds, and were not added:\n\n%s"},
    {520, "Delete the setting: '%s'?"},
    {521, "Deleting all selected files?"},
    {522, "Failed to delete file: %s!"},
    {523,
     "The keyframes you are about to paste overlap with other existing keyframes.  Do you wish to "
     "continue?"},
    {524,
     "The project will be lengthened to make room to paste keyframes at this location.  Do you "
     "wish to continue?"},
    {525,
     "The exporter is configured to export audio though the project doesn't contain audio.\nAn "
     "empty audio track will be exported."},
    {526,
     "The exporter is configured not to export audio though the project contain audio.\nThe audio "
     "track will be lost."},
    {527, "Too many files were selected\n\nFrom this dialog you need to select fewer files."},
    {528, "Failed to paste scene %s.\n\n%s"},
    {530, "Are you sure you want to delete all markers in the current project?"},
    {531,
     "The exporter has caused a serious error!\nThe operation has been aborted.\n\nThe "
     "application might become unstable and should be restarted."},
    // The template library's tip.
    {590,
     "The Template Library allows you to organize and apply scene templates (preconfigured "
     "motion)"},
    {591, "to scenes (images)."},
    {2008, "New Folder"},
    {2031, "Canceling..."},
    // The library's folders.
    {2100, "Delete the folder '%s' and everything in it?"},
    {2101, "A folder named '%s' exists already."},
    {2102, "Failed to delete folder: %s.\n\n%s"},
    {4000, "Sound Settings Changed"},
    {4001, "Keyframe Added"},
    {4002, "Keyframes Added"},
    {4003, "Keyframe Deleted"},
    {4004, "Keyframes Deleted"},
    {4005, "Project Settings Changed"},
    {4006, "File Opened"},
    {4007, "New file Created"},
    {4008, "Segment Interpolation Mode Changed"},
    {4009, "Segments Interpolation Mode Changed"},
    {4010, "Keyframes Modified"},
    {4011, "&Undo "},
    {4012, "&Redo "},
    {4014, "Bitmap Changed"},
    {4015, "File Saved"},
    {4016, "\tCtrl+Z"},
    {4017, "\tCtrl+Y"},
    {4018, "Crop excess time"},
    {4019, "Time Added"},
    {4020, "Wizard Changes"},
    {4021, "Scene Settings Changed"},
    {4022, "Scene Length Changed"},
    {4023, "Scene Deleted"},
    {4024, "Scene Added"},
    {4025, "Transition Length Changed"},
    {4026, "Scene Moved"},
    {4027, "Template Applied"},
    {4028, "Cut Keyframes"},
    {4029, "Paste Keyframes"},
    {4030, "Overlap Moved"},
    {4031, "Marker Added"},
    {4032, "Marker Deleted"},
    {4033, "Marker Moved"},
    {4034, "Image Preparation Changed"},
    {4050, "Loading Image %s ..."},
    {4051, "Loading Default Image..."},
    {4052, "Creating Mipmaps..."},
    {6001, "%s - Error"},
    {6002, "%s - Warning"},
    {6003, "%s - Question"},
    {6004, "%s - Info"},
    {6005, "%s - Guide"},
    // Ids below 6100 that are reported as failures show this text.
    {6100, "An error has occurred."},
    {6101, "Memory allocation failed."},
    {6109, "Could not initialize application"},
    {6110,
     "Could not find common components!\nThe installation is incomplete. Please reinstall the "
     "software!"},
    {6203, "Could not load bitmap file."},
    {6204, "Could not load image file. \n(%s)"},
    {6205, "Could not load project file"},
    {6206, "Could not save project file"},
    {6208, "Parts of the project file could not be saved"},
    {6210,
     "Unsupported image size! The image must be larger than %i x %i and smaller than %i x %i."},
    {6215, "Could not load template file"},
    {6216, "Could not save template file"},
    {6218, "Could not load sound file. \n(%s)"},
    {6219,
     "Insufficient free hard drive space on specified location. (Required Size: %i MB, "
     "Available: %i MB)"},
    {6220, "Could not load image file.  Scene will not be added. \n(%s)"},
    {6221, "Maximum number of scenes exceeded (%i)"},
    {6300, "Audio: %i Channel(s), %6.3fkHz, %iBit"},
    {6301, "No Audio"},
    {6305, "Lower Field First"},
    {6306, "Upper Field First"},
    {6307, "Full Frame"},
    {6308, "We're sorry!\nThis feature is not implemented yet."},
    // Names of the motion parameters and their groups.
    {7100, "X"},
    {7101, "Y"},
    {7102, "Scale"},
    {7103, "X Angle"},
    {7104, "Y Angle"},
    {7105, "Z Angle"},
    {7106, "Perspective"},
    {7107, "X"},
    {7108, "Y"},
    {7109, "Blur"},
    {7120, "All"},
    {7121, "Position"},
    {7122, "Scale"},
    {7123, "Camera"},
    {7124, "Anchor Point"},
    {7125, "Filters"},
    {61703, "Failed to launch help."},
};

// Checked at compile time, so a row added out of order stops the build instead of making find miss
// it. The test uses '<', so adjacent rows with the same id still pass; lower_bound would then
// return the first of them.
static_assert(std::is_sorted(std::begin(kTable), std::end(kTable),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }),
              "keep the string table sorted by id");

}  // namespace

// Returns the row's text for id, or nullptr when no row has exactly that id. Callers that must
// tell a missing id from a present one use this rather than text().
const char* find(int id) {
    // lower_bound needs the array sorted by id and gives the first row whose id is not less than
    // the one asked for, in a logarithmic number of comparisons. The comparator takes the row
    // first and the plain id second, the order in which lower_bound calls it.
    const auto it = std::lower_bound(std::begin(kTable), std::end(kTable), id,
                                     [](const Entry& e, int value) { return e.id < value; });
    // The result may be the end (any id above 61703) or a row with a larger id (4013 lands on
    // 4014), so both tests are needed before the text is read.
    return it != std::end(kTable) && it->id == id ? it->text : nullptr;
}

// Returns the text as a string, empty for an unknown id; the conditional keeps a null pointer from
// reaching the std::string constructor, which needs a valid C string.
std::string text(int id) {
    const char* t = find(id);
    return t ? t : std::string();
}

// Looks up the template and fills it through formatText; for example, 6210 with 16, 16, 30000 and
// 30000 fills the four %i fields of the image-size message. An unknown id passes an empty template
// on.
std::string format(int id, std::initializer_list<TextArg> args) {
    return formatText(text(id), args);
}

}  // namespace pm::strings
