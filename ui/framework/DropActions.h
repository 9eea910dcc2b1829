#pragma once

class QDropEvent;

namespace pm::ui {

// Takes a drop of files as a copy (or, failing that, a link), never as the move a file manager
// may propose: after a move the file manager deletes its files, and the program only reads them.
// A drag that offers neither is refused; false then.
bool acceptAsCopy(QDropEvent* event);

}  // namespace pm::ui
