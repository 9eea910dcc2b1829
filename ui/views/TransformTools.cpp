/*
 * For each of four transform tools, turns the zone under the pointer and whether Ctrl is held into
 * the drag that a press there starts, and shows the tool's resting cursor once it is built. The
 * zones come from TransformTool, and so does carrying out the drag; these classes only choose the
 * drag and the cursor. Outside the viewfinder every tool here returns Drag::None.
 */
#include "ui/views/TransformTools.h"

namespace pm::ui {

ScaleMoveTool::ScaleMoveTool(ToolHost& host) : TransformTool(host) {
    // This runs in this class's own constructor, so the virtual call reaches this class's
    // restCursor and not the base's.
    host.showCursor(restCursor());
}

TransformTool::Drag ScaleMoveTool::dragFor(Zone zone, bool ctrl) const {
    switch (zone) {
        case Zone::Corner:
            // Ctrl on a corner makes a combined scale and turn.
            return ctrl ? Drag::ScaleRotate : Drag::Scale;
        case Zone::Inside:
        case Zone::Centre:
            // Ctrl inside moves the anchor instead of the viewfinder.
            return ctrl ? Drag::Anchor : Drag::Move;
        case Zone::Outside:
            break;
    }
    return Drag::None;
}

RotateMoveTool::RotateMoveTool(ToolHost& host) : TransformTool(host) {
    host.showCursor(restCursor());
}

TransformTool::Drag RotateMoveTool::dragFor(Zone zone, bool ctrl) const {
    switch (zone) {
        case Zone::Corner:
            // This differs from ScaleMoveTool only here: a plain corner drag turns instead of
            // scaling.
            return ctrl ? Drag::ScaleRotate : Drag::Rotate;
        case Zone::Inside:
        case Zone::Centre:
            return ctrl ? Drag::Anchor : Drag::Move;
        case Zone::Outside:
            break;
    }
    return Drag::None;
}

AnchorPointTool::AnchorPointTool(ToolHost& host) : TransformTool(host) {
    host.showCursor(restCursor());
}

TransformTool::Drag AnchorPointTool::dragFor(Zone zone, bool ctrl) const {
    switch (zone) {
        case Zone::Corner:
            return ctrl ? Drag::ScaleRotate : Drag::Scale;
        case Zone::Inside:
        case Zone::Centre:
            // With Ctrl the roles swap, and the viewfinder moves about the anchor.
            return ctrl ? Drag::ReversedAnchor : Drag::Anchor;
        case Zone::Outside:
            break;
    }
    return Drag::None;
}

CameraTool::CameraTool(ToolHost& host) : TransformTool(host) {
    host.showCursor(restCursor());
}

TransformTool::Drag CameraTool::dragFor(Zone zone, bool ctrl) const {
    switch (zone) {
        case Zone::Corner:
            // Ctrl makes no difference on a corner here.
            return Drag::ScaleRotate;
        case Zone::Centre:
            // The centre holds the camera handle, so for this tool only the rest of the inside
            // moves the viewfinder.
            return Drag::CameraHandle;
        case Zone::Inside:
            return ctrl ? Drag::Anchor : Drag::Move;
        case Zone::Outside:
            break;
    }
    return Drag::None;
}

}  // namespace pm::ui
