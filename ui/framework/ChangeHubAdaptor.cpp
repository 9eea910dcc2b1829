/*
 * Relays the project context's change broadcasts, and the optional scene selection's notices, as
 * Qt signals, each followed by changed(). The constructor registers with both, and the destructor
 * unregisters from the same context and with the stored selection token, so both must outlive the
 * adaptor. onChange() also tracks playback from app-state broadcasts. It holds back the views'
 * cursor while playing when they do not follow playback, then catches them up once.
 */
#include "ui/framework/ChangeHubAdaptor.h"

#include "app/SceneSelection.h"
#include "core/ProjectContext.h"

namespace pm::ui {

ChangeHubAdaptor::ChangeHubAdaptor(ProjectContext& context, SceneSelection* selection,
                                   QObject* parent)
    : QObject(parent), m_context(context), m_selection(selection) {
    m_context.addListener(this);
    if (m_selection != nullptr) {
        // The returned token is the only handle the destructor has to remove this listener.
        m_selectionToken = m_selection->addListener([this] {
            emit selectionChanged();
            emit changed();
        });
    }
}

ChangeHubAdaptor::~ChangeHubAdaptor() {
    m_context.removeListener(this);
    if (m_selection != nullptr) {
        m_selection->removeListener(m_selectionToken);
    }
}

std::int32_t ChangeHubAdaptor::onChange(std::uint32_t code, ChangeArgument argument) {
    switch (code) {
        case kChangeProjectReplaced:
            emit projectReplaced();
            break;
        case kChangeProject:
            emit projectChanged();
            break;
        case kChangeScene:
            emit sceneChanged();
            break;
        case kChangeCurrentScene:
            emit currentSceneChanged();
            break;
        case kChangeCursor: {
            // The argument is the address of the new normalized time, valid during the broadcast.
            const float time = argument != 0 ? *reinterpret_cast<const float*>(argument) : 0.0f;
            emit cursorMoved(time);
            // While playing with following turned off, moves only mark the views as behind; three
            // moves during playback give three cursorMoved and no viewCursorMoved.
            if (m_playing && !m_viewsFollowPlayback) {
                m_viewsBehind = true;
            } else {
                emit viewCursorMoved(time);
            }
            break;
        }
        case kChangeKeyValues:
        case kChangeKeyTangents:
        case kChangeKeys:
        case kChangeKeyModes:
            emit keysChanged(static_cast<unsigned>(argument));
            break;
        case kChangeMarkers:
            emit markersChanged();
            break;
        case kChangeAppState:
            m_playing = isPlaying(static_cast<AppState>(argument));
            emit appStateChanged(static_cast<AppState>(argument));
            // When playback ends, views that fell behind get one move, with the cursor read from
            // the project rather than the last broadcast time.
            if (!m_playing && m_viewsBehind) {
                m_viewsBehind = false;
                emit viewCursorMoved(m_context.project().current().cursor());
            }
            break;
        case kChangeEditMode:
            emit editModeChanged(static_cast<EditMode>(argument));
            break;
        case kChangeTimeDisplay:
            emit timeDisplayChanged();
            break;
        default:
            break;
    }
    // Every code, unknown ones included, ends in changed(), and the result is always 0.
    emit changed();
    return 0;
}

}  // namespace pm::ui
