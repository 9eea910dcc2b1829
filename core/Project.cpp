/*
 * Keeps the project's scenes in a table sorted by start on one tick axis, where a scene that
 * overlaps the next forms a transition. Inserting, copying, moving, deleting and resizing scenes
 * shift the starts of the rows after them. refresh then re-sorts the table, re-derives the
 * project's own length and drops the cached time lookup. Edits run inside a ChangeBatch and
 * announce themselves through the context. Picture cache threads read the table under its lock and
 * pin scenes, and removals wait through lockTableUnpinned until no pin holds what they take out.
 */
#include "core/Project.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "core/ChangeHub.h"
#include "core/MessageIds.h"
#include "core/ProjectContext.h"

namespace pm {

namespace {

constexpr double kNearStart = 0.001;    // seconds: inserting within this of a start goes before it
constexpr double kLookupMargin = 0.01;  // seconds: a scene gives way this long before its end
// 27,000 ticks, the same rate as the 5 s = 135,000,000 ticks of kEmptyProjectLength.
constexpr TickTime kOneMillisecond = 27'000;

double seconds(TickTime t) {
    return ticksToSeconds(t);
}

// Scales through seconds as a double, so secondsToTicks turns the result back into whole ticks.
TickTime scaled(TickTime t, double factor) {
    return secondsToTicks(seconds(t) * factor);
}

}  // namespace

// The project is a scene with id -1 and a picture of its own; with an empty table it is current
// and lasts the empty-project length.
Project::Project(ProjectContext& context)
    : Scene(context, -1, context.makePicture()), m_context(context), m_current(this) {
    setLength(kEmptyProjectLength);
}

Project::~Project() {
    // Scenes go first: they may still look at the project while they are destroyed.
    std::vector<SceneEntry> doomed;
    {
        // Waits until no pin is left on any scene; the scenes are destroyed when `doomed` leaves
        // scope, after this lock is gone.
        const auto lock = lockTableUnpinned(-1);
        doomed.swap(m_table);
    }
}

// Pins stack: pinning an id twice needs two unpins, and an id not in the table is neither pinned
// nor returned.
Scene* Project::pinScene(int id) {
    const auto lock = lockTable();
    Scene* scene = sceneById(id);
    if (scene != nullptr) {
        m_pins.push_back(id);
    }
    return scene;
}

// Removes one pin of the id; an id with no pin is ignored.
void Project::unpinScene(int id) {
    const auto lock = lockTable();
    if (const auto it = std::find(m_pins.begin(), m_pins.end(), id); it != m_pins.end()) {
        m_pins.erase(it);
    }
}

std::unique_lock<std::mutex> Project::lockTableUnpinned(int id) {
    // A pin lasts one picture load at most; the loader never waits for this thread.
    constexpr auto kPoll = std::chrono::milliseconds(2);
    for (;;) {
        auto lock = lockTable();
        const bool pinned =
            id < 0 ? !m_pins.empty() : std::find(m_pins.begin(), m_pins.end(), id) != m_pins.end();
        if (!pinned) {
            return lock;
        }
        // The lock is let go between polls so that the pin holder can take it to unpin; with id -1
        // the wait lasts until no scene at all is pinned.
        lock.unlock();
        std::this_thread::sleep_for(kPoll);
    }
}

// Any index outside the table gives null, so sceneById of an unknown id (index -1) gives null too.
Scene* Project::sceneAt(int index) const {
    return index >= 0 && index < sceneCount() ? m_table[index].scene.get() : nullptr;
}

Scene* Project::sceneById(int id) const {
    return sceneAt(indexOf(id));
}

// Linear in the table, which holds at most kMaxScenes rows.
int Project::indexOf(int id) const {
    for (int i = 0; i < sceneCount(); ++i) {
        if (m_table[i].scene->id() == id) {
            return i;
        }
    }
    return -1;
}

int Project::idAt(int index) const {
    const Scene* scene = sceneAt(index);
    return scene ? scene->id() : -1;
}

TickTime Project::startOf(int id) const {
    const int i = indexOf(id);
    return i < 0 ? 0 : m_table[i].start;
}

TickTime Project::lengthOf(int id) const {
    const int i = indexOf(id);
    return i < 0 ? projectLength() : m_table[i].scene->length();
}

// Unlike sceneAt, a bad index throws std::out_of_range through vector::at.
TickTime Project::startAt(int index) const {
    return m_table.at(index).start;
}

// Only the scene just before counts: a scene starting at 4 s after one ending at 5 s first shows
// alone at 5 s.
TickTime Project::soloStartAt(int index) const {
    return index > 0 ? std::max(startAt(index), endAt(index - 1)) : startAt(index);
}

TickTime Project::endAt(int index) const {
    return m_table.at(index).start + m_table.at(index).scene->length();
}

int Project::defaultOutputWidth() const {
    return m_assumedWidth >= 16 ? m_assumedWidth : 1280;
}

int Project::defaultOutputHeight() const {
    const double aspect = m_vAspRatio > 0.0 ? m_vAspRatio : 4.0 / 3.0;
    // Rounded to the nearest pixel: 1920 / 1.7778 = 1079.99, plus 0.5, gives 1080; with no usable
    // aspect, 1280 / (4/3) gives 960.
    return static_cast<int>(defaultOutputWidth() / aspect + 0.5);
}

TickTime Project::projectLength() const {
    // The end of the last row in start order; an empty table keeps the 5 s empty-project length.
    return m_table.empty() ? kEmptyProjectLength : endAt(sceneCount() - 1);
}

TickTime Project::overlapAfter(int index) const {
    if (index < 0 || index + 1 >= sceneCount()) {
        return 0;
    }
    // How far this scene's end runs past the next start: ending at 6 s with the next starting at 5
    // s gives 1 s, and a gap gives 0.
    return std::max<TickTime>(0, endAt(index) - startAt(index + 1));
}

void Project::sortTable() {
    // Stable, so scenes with equal starts keep their order.
    const auto lock = lockTable();
    std::stable_sort(m_table.begin(), m_table.end(),
                     [](const SceneEntry& a, const SceneEntry& b) { return a.start < b.start; });
}

void Project::refresh() {
    // Sorted first, so that projectLength reads the true last row.
    sortTable();
    setLength(projectLength());
    clearLookupCache();
}

void Project::clearLookupCache() const {
    std::lock_guard lock(m_lookupMutex);
    m_lookupValid = false;
}

void Project::shiftFrom(int index, TickTime delta) {
    // A negative index shifts from the first row. Nothing is re-sorted here, so callers refresh
    // afterwards.
    for (int j = std::max(index, 0); j < sceneCount(); ++j) {
        m_table[j].start += delta;
    }
}

void Project::moveStartsOf(int firstIndex, TickTime newStartOfFirst) {
    // Every row from firstIndex moves by the same delta, so the spacing among them stays.
    shiftFrom(firstIndex, newStartOfFirst - startAt(firstIndex));
}

bool Project::setStartRaw(int index, TickTime start) {
    if (index < 0 || index >= sceneCount()) {
        return false;
    }
    m_table[index].start = start;
    return true;
}

void Project::notifyTable() {
    m_context.notify(kChangeProject, 2);
}

void Project::selectScene(int id) {
    Scene* scene = sceneById(id);
    // An unknown id selects the project itself.
    m_currentId = scene ? id : -1;
    m_current = scene ? scene : static_cast<Scene*>(this);
    // A batch is opened only when none is open, so an enclosing batch collects the notice instead.
    const bool opened = m_context.batchDepth() == 0;
    if (opened) {
        m_context.beginBatch(true);
    }
    // Set away from 0 and back, so that the views hear of the cursor even when it was at 0.
    m_current->setCursor(0.001f);
    m_context.notify(kChangeCurrentScene, 3);
    if (opened) {
        m_context.endBatch(false);
    }
    m_current->setCursor(0.0f);
}

int Project::addScene(const std::string& imagePath, TickTime start, TickTime length, int givenId,
                      ProgressReporter* progress) {
    if (!canAddScene(givenId)) {
        return -1;
    }
    ErrorInfo& errors = m_context.errors();
    ChangeBatch batch(m_context);
    std::unique_ptr<ScenePicture> picture = m_context.makePicture();
    // A failure pending from before the load is left as it is and gives no reason of its own.
    const bool hadFailure = errors.hasFailure();
    bool loaded = false;
    {
        // Project frames read the table that grows here, whichever object is current.
        RendererGate::EditGuard project(rendererGate());
        RendererGate::EditGuard edit(m_current->rendererGate());
        // An empty path counts as loaded whatever the load returns; copyScene fills such a scene
        // afterwards.
        loaded = picture->load(imagePath, progress, errors) || imagePath.empty();
    }
    if (!loaded) {
        // Say what was refused first, then why.
        const std::string reason = hadFailure ? std::string() : errors.text();
        if (!hadFailure) {
            errors.clear();
        }
        errors.report(msg::kSceneNotAdded, {textArg(imagePath)}, reason);
        notifyTable();
        return -1;
    }
    if (imagePath.empty()) {
        // Whatever the load of an empty path reported is dropped.
        errors.clear();
    }
    return placeScene(std::move(picture), start, length, givenId);
}

int Project::addLoadedScene(std::unique_ptr<ScenePicture> picture, TickTime start,
                            TickTime length) {
    // A null picture is refused without any error report.
    if (!picture || !canAddScene(-1)) {
        return -1;
    }
    ChangeBatch batch(m_context);
    return placeScene(std::move(picture), start, length, -1);
}

bool Project::canAddScene(int givenId) {
    ErrorInfo& errors = m_context.errors();
    if (sceneCount() >= kMaxScenes) {
        errors.report(msg::kMaxScenesExceeded, {textArg(kMaxScenes)});
        return false;
    }
    // Ids name scenes in files and undo steps; two scenes with one id would be confused for ever.
    if (givenId >= 0 && indexOf(givenId) >= 0) {
        errors.report(msg::kInternalError | ErrorInfo::kSerious, {},
                      "Scene id " + std::to_string(givenId) + " is already in use.");
        return false;
    }
    return true;
}

int Project::placeScene(std::unique_ptr<ScenePicture> picture, TickTime start, TickTime length,
                        int givenId) {
    int id = givenId;
    {
        RendererGate::EditGuard project(rendererGate());
        RendererGate::EditGuard edit(m_current->rendererGate());
        auto scene = std::make_unique<Scene>(m_context, givenId, std::move(picture));
        m_current->setCursor(0.0f);
        // Unset ids take the next free number. A given id at or past the counter moves it on, so
        // later automatic ids never meet it: giving id 7 while m_nextId is 3 makes the next
        // automatic id 8.
        if (id < 0) {
            id = m_nextId++;
        } else if (id >= m_nextId) {
            m_nextId = id + 1;
        }
        scene->setId(id);
        scene->setLength(length);
        Scene* added = scene.get();
        {
            const auto lock = lockTable();
            // The row goes in with start 0, is sorted, gets its start and is sorted again. Its
            // index is looked up by id after each sort, because the order moves.
            m_table.push_back({std::move(scene), 0, 0});
        }
        sortTable();
        const int index = indexOf(id);
        setStartRaw(index, start);
        sortTable();
        m_table[indexOf(id)].memoryEstimate = added->picture().memoryEstimate();
        refresh();
    }
    notifyTable();
    // The picture cache may keep the new picture, or let older ones go to make room for it.
    m_context.pictureAdded(id);
    return id;
}

int Project::insertSceneAt(TickTime time, const std::string& imagePath, TickTime length,
                           ProgressReporter* progress) {
    return insertWith(time, length, [&](TickTime start, TickTime clamped) {
        return addScene(imagePath, start, clamped, -1, progress);
    });
}

int Project::insertLoadedSceneAt(TickTime time, std::unique_ptr<ScenePicture> picture,
                                 TickTime length) {
    return insertWith(time, length, [&](TickTime start, TickTime clamped) {
        return addLoadedScene(std::move(picture), start, clamped);
    });
}

int Project::insertWith(TickTime time, TickTime length,
                        const std::function<int(TickTime start, TickTime length)>& add) {
    // Checked before any start is shifted, so a full table leaves the layout untouched.
    if (sceneCount() >= kMaxScenes) {
        m_context.errors().report(msg::kMaxScenesExceeded, {textArg(kMaxScenes)});
        return -1;
    }
    length = std::clamp(length, kMinSceneLength, kMaxSceneLength);
    const int n = sceneCount();
    ChangeBatch batch(m_context);

    // The new scene goes after scene `after`; -1 puts it first.
    int after = n - 1;
    // Example of the search: starts 0, 4 and 8 s with t = 5 s give distances 5, 1 and 3. The
    // distance stops shrinking at the third, so after = 0 and the scene goes before the one at 4
    // s, the nearest start. A time past the last start keeps shrinking to the end and appends.
    if (n > 0) {
        const double total = seconds(projectLength());
        const double t = seconds(time);
        const double x = total > 0.0 ? t / total : 0.0;
        if (x < 1e-6) {
            after = -1;
        } else {
            double previous = 0.0;
            for (int i = 0; i < n; ++i) {
                // The first scene counts as starting at 0.
                const double distance = std::fabs(t - (i == 0 ? 0.0 : seconds(startAt(i))));
                if (distance < kNearStart) {
                    after = i - 1;
                    break;
                }
                if (i > 0 && !(distance < previous)) {
                    after = i - 2;
                    break;
                }
                previous = distance;
            }
        }
    }

    // Kept so that the old layout can be put back when the add fails.
    std::vector<TickTime> savedStarts;
    for (const SceneEntry& e : m_table) {
        savedStarts.push_back(e.start);
    }
    TickTime start = 0;
    if (n > 0) {
        // Put first: the others move on by length minus r, so the new scene overlaps the old first
        // one by r. A 5 s scene with a 1 s default overlap, before a 4 s scene at 0, shifts
        // everything by 4 s.
        if (after < 0) {
            const TickTime r =
                std::min({m_defaultOverlap, length / 2, m_table.front().scene->length() / 2});
            shiftFrom(0, length - r);
            start = 0;
        } else if (after == n - 1) {
            const TickTime r =
                std::min({m_defaultOverlap, m_table.back().scene->length() / 2, length / 2});
            start = endAt(n - 1) - r;
        } else {
            // The transitions on either side keep the overlap there, cut to half of each scene
            // they join, so that a short new scene never lies wholly inside a transition.
            const TickTime overlap = overlapAfter(after);
            const TickTime r = std::min({overlap, m_table[after].scene->length() / 2, length / 2});
            const TickTime r2 =
                std::min({overlap, length / 2, m_table[after + 1].scene->length() / 2});
            // Example: scene `after` ends at 10 s, the next starts at 9 s (overlap 1 s), and the
            // new scene lasts 5 s. Then r = r2 = 1 s and the followers move by 5 - 1 - 1 + 1 = 4
            // s, so the next starts at 13 s and the new scene runs from 9 to 14 s.
            shiftFrom(after + 1, length - r - r2 + overlap);
            start = endAt(after) - r;
        }
    }
    const int id = add(start, length);
    if (id < 0) {
        // A failed add leaves n rows, so the saved starts match them index for index.
        for (int i = 0; i < n; ++i) {
            m_table[i].start = savedStarts[i];
        }
        refresh();
    }
    return id;
}

int Project::copyScene(int sourceId, TickTime time, ProgressReporter* progress) {
    Scene* source = sceneById(sourceId);
    if (!source) {
        return -1;
    }
    int id = -1;
    {
        ChangeBatch batch(m_context);
        // A blank scene of the source's length goes in at `time`; its picture and keys are filled
        // in below, inside the same batch.
        id = insertSceneAt(time, std::string(), source->length(), progress);
        Scene* copy = sceneById(id);
        if (!copy) {
            return -1;
        }
        {
            RendererGate::EditGuard edit(copy->rendererGate());
            copy->picture().copyFrom(source->picture(), progress, m_context.errors());
        }
        // Taken after the copy, since insertion stored the blank picture's estimate.
        m_table[indexOf(id)].memoryEstimate = copy->picture().memoryEstimate();
        // Keys go over one by one so tangents are recomputed for the copy and the locks apply.
        for (int p = 0; p < kParameterCount; ++p) {
            for (int k = 0; k < source->keyCount(p); ++k) {
                KeyframeDesc desc;
                source->getKey(p, k, desc);
                desc.mask = KF_VALUE | KF_TIME | KF_MODE;
                copy->setKeyAtTime(p, desc.time, desc);
            }
        }
    }
    notifyTable();
    return id;
}

bool Project::replacePicture(int id, const std::string& imagePath, ProgressReporter* progress) {
    Scene* scene = sceneById(id);
    if (!scene) {
        return false;
    }
    bool ok = false;
    {
        RendererGate::EditGuard edit(scene->rendererGate());
        ok = scene->picture().load(imagePath, progress, m_context.errors());
    }
    // Stored whether or not the load succeeded; only a success is announced.
    m_table[indexOf(id)].memoryEstimate = scene->picture().memoryEstimate();
    if (ok) {
        m_context.notify(kChangeScene, 1);
    }
    return ok;
}

bool Project::deleteScene(int index, bool closeGap) {
    Scene* scene = sceneAt(index);
    if (!scene) {
        return false;
    }
    ChangeBatch batch(m_context);
    const int id = scene->id();
    if (closeGap) {
        if (m_currentId == id) {
            // Moved away from the doomed scene first: to id 0, to id 1 when id 0 is deleted, or
            // else to the project.
            const int other = id == 0 ? 1 : 0;
            selectScene(indexOf(other) >= 0 ? other : -1);
        }
        if (index + 1 < sceneCount()) {
            // The followers move back by the length less the larger overlap on either side: a 4 s
            // scene with 1 s of overlap before and 0.5 s after moves them 3 s earlier.
            const TickTime keep =
                std::max(index > 0 ? overlapAfter(index - 1) : 0, overlapAfter(index));
            shiftFrom(index + 1, -(scene->length() - keep));
        }
    }
    // Still current here only without closeGap: the scene after takes over, else the one before,
    // else the project.
    if (m_currentId == id) {
        selectScene(index + 1 < sceneCount() ? idAt(index + 1) : index > 0 ? idAt(index - 1) : -1);
    }
    // Taken out of the table before it is destroyed, so nothing finds it half gone; a frame in
    // flight on another thread (the preview's) is finished with it first.
    std::unique_ptr<Scene> doomed;
    {
        RendererGate::EditGuard project(rendererGate());
        const auto lock = lockTableUnpinned(id);
        doomed = std::move(m_table[index].scene);
        m_table.erase(m_table.begin() + index);
    }
    // Destroyed after both the gate and the table lock are released.
    doomed.reset();
    refresh();
    notifyTable();
    return true;
}

TickTime Project::insertTimeAfter(int anchorId) const {
    const int next = anchorId < 0 ? 0 : indexOf(anchorId) + 1;
    // An unknown anchor gives index -1 and so next 0; it is told apart from anchor -1 and sent to
    // the end.
    if (anchorId >= 0 && next == 0) {
        return projectLength();  // not in the table: at the end
    }
    return next >= sceneCount() ? projectLength() : (next == 0 ? 0 : startAt(next));
}

bool Project::moveSceneAfter(int a, int b) {
    const int n = sceneCount();
    if (a < 0 || a >= n || b < -1 || b >= n) {
        return false;
    }
    // Already right after b, or b itself: nothing moves.
    if (b == a || b == a - 1) {
        return true;
    }
    ChangeBatch batch(m_context);
    const TickTime lengthA = m_table[a].scene->length();
    // lead is how far a will overlap b, and trail how far it will overlap b's follower. gap is the
    // overlap a had with its predecessor, reused to join a's old neighbours. Each is cut to half
    // of a, and trail or gap to half of the scene it joins when it exceeds that scene's whole
    // length.
    TickTime lead = b < 0 ? 0 : (b == n - 1 ? m_defaultOverlap : overlapAfter(b));
    TickTime trail = a == n - 1 ? m_defaultOverlap : overlapAfter(a);
    TickTime gap = a > 0 ? overlapAfter(a - 1) : 0;
    lead = std::min(lead, lengthA / 2);
    trail = std::min(trail, lengthA / 2);
    if (b + 1 < n && trail > m_table[b + 1].scene->length()) {
        trail = m_table[b + 1].scene->length() / 2;
    }
    if (a + 1 < n && gap > m_table[a + 1].scene->length()) {
        gap = m_table[a + 1].scene->length() / 2;
    }
    // Read after the shifts: when b lies past a, the second shift moves b too, so its end must be
    // taken afresh.
    const auto endOfB = [&] { return b < 0 ? 0 : endAt(b); };
    if (b + 1 < n) {
        // Makes room after b: b's follower and the rows after it start where a ends, with a placed
        // at b's end minus lead, less trail.
        moveStartsOf(b + 1, endOfB() - lead + lengthA - trail);
    }
    if (a + 1 < n) {
        // Closes the hole a leaves: a's follower and the rows after it start gap before the end of
        // a's predecessor.
        moveStartsOf(a + 1, (a > 0 ? endAt(a - 1) : 0) - gap);
    }
    m_table[a].start = b < 0 ? 0 : endOfB() - lead;
    // The re-sort moves a into place by its new start.
    refresh();
    notifyTable();
    return true;
}

bool Project::setSceneStart(int index, TickTime start, bool reflow) {
    if (index < 0 || index >= sceneCount()) {
        return false;
    }
    ChangeBatch batch(m_context);
    // Without reflow the start is taken as given, and the re-sort may reorder the scenes.
    if (!reflow) {
        setStartRaw(index, start);
        refresh();
        notifyTable();
        return true;
    }
    // The whole table shifts so that the first scene starts at 0.
    if (index == 0 && start <= 0) {
        // The first scene starts the project; it cannot start before 0.
        moveStartsOf(0, 0);
    } else if (index > 0 && start >= startAt(index - 1) + m_table[index - 1].scene->length() / 2 &&
               start <= endAt(index - 1)) {
        // Dropped within the second half of the scene before: this scene and all after it move
        // together, keeping their spacing.
        moveStartsOf(index, start);
    } else {
        if (start < startAt(0) + m_table[0].scene->length() / 2) {
            return moveSceneAfter(index, -1);
        }
        // Otherwise the scene goes after k, the latest other scene starting at least 1 ms before
        // the new start. Example: 5 s scenes at 0, 4, 8 and 12 s, the last moved to 5 s: k = 1,
        // and 5 s lies in that scene's first half (before 6.5 s), so k = 0 and it goes before the
        // scene at 4 s.
        int k = -1;
        for (int j = 0; j < sceneCount(); ++j) {
            if (j != index && startAt(j) + kOneMillisecond <= start) {
                k = j;
            }
        }
        // Moved back onto the first half of an earlier scene, the scene goes before it; moved
        // forward past a later scene's start, it goes after that scene.
        if (k >= 0 && k < index && start < startAt(k) + m_table[k].scene->length() / 2) {
            --k;
        }
        return moveSceneAfter(index, k);
    }
    refresh();
    notifyTable();
    return true;
}

bool Project::setSceneLength(int index, TickTime length, bool shiftFollowers) {
    Scene* scene = sceneAt(index);
    if (!scene) {
        return false;
    }
    length = std::clamp(length, kMinSceneLength, kMaxSceneLength);
    const TickTime old = scene->length();
    ChangeBatch batch(m_context);
    if (shiftFollowers && length != old) {
        // Followers keep their distance to this scene's end, but never start before this scene:
        // that would reorder the storyboard.
        TickTime delta = length - old;
        if (index + 1 < sceneCount()) {
            // Example: a scene at 10 s shrinking from 6 s to 1 s gives delta -5 s, but the next
            // scene at 14 s may only come back to 10 s, so delta is -4 s.
            delta = std::max(delta, startAt(index) - startAt(index + 1));
        }
        shiftFrom(index + 1, delta);
    }
    scene->setLength(length);
    // Flagged as set by hand even when the length did not change.
    scene->setLengthModified(true);
    refresh();
    if (length != old) {
        m_context.notify(kChangeScene, 4);
        if (shiftFollowers) {
            notifyTable();
        }
    }
    return true;
}

bool Project::setProjectLength(TickTime length) {
    if (m_currentId != -1 || m_table.empty()) {
        return false;
    }
    const double factor = seconds(length) / seconds(projectLength());
    // A zero project length gives an infinite or NaN factor, and a zero or negative target gives a
    // factor of 0 or less; both are refused.
    if (!(factor > 0.0) || !std::isfinite(factor)) {
        return false;
    }
    ChangeBatch batch(m_context);
    for (SceneEntry& e : m_table) {
        // Starts and lengths scale alike, so overlaps keep their share of the scenes: doubling a
        // 10 s project doubles every start and length.
        e.start = scaled(e.start, factor);
        e.scene->setLength(scaled(e.scene->length(), factor));
        e.scene->setLengthModified(true);
    }
    refresh();
    notifyTable();
    return true;
}

void Project::closeGaps() {
    bool moved = false;
    // Each gap is measured after the earlier ones have closed, since closing one moves every later
    // row; overlaps stay as they are.
    for (int i = 0; i + 1 < sceneCount(); ++i) {
        const TickTime gap = startAt(i + 1) - endAt(i);
        if (gap > 0) {
            shiftFrom(i + 1, -gap);
            moved = true;
        }
    }
    refresh();
    if (moved) {
        notifyTable();
    }
}

SceneAtTime Project::sceneAtTime(double t) const {
    SceneAtTime at;
    const int n = sceneCount();
    const double total = seconds(projectLength());
    const double time = t * total;
    int index = -1;
    {
        std::lock_guard lock(m_lookupMutex);
        // The cache answers only strictly inside its range; refresh invalidates it.
        if (m_lookupValid && t > m_lookupFrom && t < m_lookupTo) {
            index = m_lookupIndex;
        } else {
            double earlierEnd = -1e300;
            // Rows are tried in table order and the first that holds the time wins, so an earlier
            // scene keeps the screen until just before its end, even where a later one has begun.
            for (int i = 0; i < n; ++i) {
                const double start = seconds(startAt(i));
                const double end = seconds(endAt(i));
                // The margin lets the next scene take over just before a scene ends; the scene
                // that ends the project has no next one and shows until the very end.
                const bool endsProject = endAt(i) == projectLength();
                const double until = endsProject ? end : end - kLookupMargin;
                if (start - kLookupMargin < time &&
                    (time < until || (endsProject && time <= end))) {
                    index = i;
                    // The same scene answers from where it starts (or an earlier scene gives way)
                    // until just before its end.
                    if (total > 0.0) {
                        // The range begins where no earlier row can still win: at the latest
                        // earlier end, less the margin, when that comes after this start. With a
                        // zero-length project nothing is cached, since the range would divide by
                        // zero.
                        m_lookupFrom = (std::max(start, earlierEnd) - kLookupMargin) / total;
                        m_lookupTo = until / total;
                        m_lookupIndex = i;
                        m_lookupValid = true;
                    }
                    break;
                }
                earlierEnd = std::max(earlierEnd, end);
            }
        }
    }
    // No row holds the time, or a cached index runs past the table: the empty answer, background
    // only.
    if (index < 0 || index >= n) {
        return at;
    }
    const Scene& scene = *m_table[index].scene;
    const double start = seconds(startAt(index));
    const double length = seconds(scene.length());
    at.index = index;
    at.id = scene.id();
    at.sceneTime = static_cast<float>(std::clamp((time - start) / length, 0.0, 1.0));
    if (index + 1 < n) {
        const double nextStart = seconds(startAt(index + 1));
        // Past the next start, this scene is the outgoing side of a transition; only the row right
        // after it is mixed in.
        if (time - nextStart > 1e-6) {
            const Scene& next = *m_table[index + 1].scene;
            at.inTransition = true;
            at.nextIndex = index + 1;
            at.nextId = next.id();
            at.nextSceneTime = static_cast<float>(
                std::clamp((time - nextStart) / seconds(next.length()), 0.0, 1.0));
            const double span = seconds(endAt(index)) - nextStart;
            const double x = span > 0.0 ? (time - nextStart) / span : 1.0;
            // Example: this scene ends at 10 s and the next starts at 9 s; at 9.5 s x is 0.5, so
            // the next scene weighs 2048 of 4096. An empty span gives it the full 4096.
            at.weight4096 = std::clamp(static_cast<int>(std::floor(x * 4096.0)), 0, 4096);
        }
    }
    return at;
}

void Project::setBackgroundColour(Colour colour, int kind) {
    m_background = colour;
    m_backgroundKind = kind;
    m_context.notify(kChangeProject, 1);
}

void Project::setVAspRatio(double ratio) {
    m_vAspRatio = ratio;
    m_context.notify(kChangeProject, 2);
}

void Project::setAssumedWidth(int width) {
    m_assumedWidth = width;
    m_context.notify(kChangeKeys, 1u << Scale);
}

void Project::useNewProjectFormat() {
    setVAspRatio(kNewProjectAspect);
    setAssumedWidth(kNewProjectWidth);
}

int Project::exportState() const {
    std::lock_guard lock(m_exportMutex);
    return m_exportState;
}

void Project::setExportState(int state) {
    std::lock_guard lock(m_exportMutex);
    m_exportState = state;
}

// An id not in the table is ignored.
void Project::updateMemoryEstimate(int id) {
    const int index = indexOf(id);
    if (index >= 0) {
        m_table[index].memoryEstimate = m_table[index].scene->picture().memoryEstimate();
    }
}

void Project::reset() {
    ChangeBatch batch(m_context);
    // The current scene goes back to the project before the table empties, so m_current never
    // points into a destroyed scene.
    m_currentId = -1;
    m_current = this;
    {
        // Destroyed outside the lock: a scene's picture may wait for its readers.
        std::vector<SceneEntry> doomed;
        {
            const auto lock = lockTableUnpinned(-1);
            doomed.swap(m_table);
        }
    }
    // Automatic ids restart at 1, leaving 0 to the default scene made below.
    m_nextId = 1;
    m_assumedWidth = 720;
    if (m_addDefaultScene) {
        auto scene = std::make_unique<Scene>(m_context, 0, m_context.makePicture());
        scene->setLength(kEmptyProjectLength);
        Scene* added = scene.get();
        const std::int64_t estimate = added->picture().memoryEstimate();
        {
            const auto lock = lockTable();
            m_table.push_back({std::move(scene), estimate, 0});
        }
        // Default keys are applied once the scene is in the table.
        added->applyDefaultKeyframes(SceneMotion::DefaultKeys::AtStart);
    }
    refresh();
    notifyTable();
}

}  // namespace pm
