#include "ui/views/OverlapDrag.h"

#include "core/ChangeHub.h"
#include "core/MessageIds.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"

namespace pm::ui {

namespace {

// Closes the raw edit even when a write throws, so that reflow comes back on.
class RawEdit {
public:
    explicit RawEdit(ProjectContext& context) : m_context(context) { m_context.beginRawEdit(); }
    ~RawEdit() { m_context.endRawEdit(); }
    RawEdit(const RawEdit&) = delete;
    RawEdit& operator=(const RawEdit&) = delete;

private:
    ProjectContext& m_context;
};

}  // namespace

OverlapDrag::OverlapDrag(ProjectDocument& document, const OverlapPair& pair, OverlapZone zone)
    : m_document(document), m_pressed(pair), m_now(pair), m_zone(zone) {}

OverlapPair OverlapDrag::moveTo(TickTime value) {
    const OverlapPair next = m_pressed.dragged(m_zone, value);
    if (next == m_now) {
        return m_now;
    }
    ProjectContext& context = m_document.context();
    Project& project = context.project();
    const ChangeBatch batch(context);
    const RawEdit raw(context);
    const int a = m_pressed.indexA;
    // The limits keep B starting after A, so the table's order holds through every write.
    if (next.lengthA != m_now.lengthA) {
        project.setSceneLength(a, next.lengthA, false);
    }
    if (next.startB != m_now.startB) {
        project.setSceneStart(a + 1, next.startB, false);
    }
    if (next.lengthB != m_now.lengthB) {
        project.setSceneLength(a + 1, next.lengthB, false);
    }
    m_now = next;
    return m_now;
}

void OverlapDrag::finish() {
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (!(m_now == m_pressed)) {
        m_document.history().record(msg::kOverlapMoved);
    }
}

}  // namespace pm::ui
