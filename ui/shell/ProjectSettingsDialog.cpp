/*
 * Builds the three-page Project Settings dialog and applies it. ProjectSettings::read takes a
 * snapshot, m_before, that never changes afterwards. m_values starts as a copy of it and takes the
 * values set by buttons rather than typed: the background colour, the sound file and the sound
 * times. edited() lays the current widget contents over m_values. On OK both lengths are checked
 * first, then ProjectSettings::apply compares m_before with edited(), and the length question is
 * skipped only when Audio Properties already agreed to that exact length.
 */
#include "ui/shell/ProjectSettingsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/AppRegistry.h"
#include "app/CPanZoomApp.h"
#include "core/StringTable.h"
#include "store/StoreKey.h"
#include "ui/framework/ColourChooser.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/TimeEdit.h"
#include "ui/shell/AudioPropertiesDialog.h"
#include "ui/shell/CPanZoomDoc.h"
#include "ui/shell/FileDialogs.h"

namespace pm::ui {

namespace {

// Whether every enabled field holds a time it can take; the first that does not is said so
// (with its range) and gets the focus.
bool timesTaken(QWidget* parent, std::initializer_list<TimeEdit*> fields) {
    // Fields are checked in list order, so with both lengths wrong the project length is the one
    // reported; null or disabled fields are skipped, which lets the cleared scene length of a
    // disabled scene page pass.
    for (TimeEdit* field : fields) {
        if (field != nullptr && field->isEnabled() && !field->acceptedTime()) {
            QMessageBox::warning(parent, QObject::tr("Pictomove - Warning"), field->rangeMessage());
            field->setFocus();
            field->selectAll();
            return false;
        }
    }
    return true;
}

// The same number names the question's text in the string table and, ORed with kind and button
// flags, forms its message word.
constexpr int kLengthQuestion = 511;
// Registry section and value under which the index of the last open page is kept.
constexpr char kTabCache[] = "GUI\\TabCache";
constexpr char kTabName[] = "ProjectSettings";
// String-table entry holding the aspect choices, one per line; their order must match
// ProjectSettings::Aspect, since the combo index is cast straight to that enum.
constexpr int kAspectChoices = 234;
// Info with OK and Cancel, OK the default.
constexpr MessageWord kLengthWord{kLengthQuestion | MessageWord::kInfoKind |
                                  MessageWord::kOkButton | MessageWord::kCancelButton};
constexpr std::uint32_t kOkDefault = 1u << 4;

// Lays widgets side by side without margins, so the row lines up with plain form fields; the first
// widget takes all spare width (stretch 1) and the others keep their size hint.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) {
        layout->addWidget(w, w == *widgets.begin() ? 1 : 0);
    }
    return box;
}

// A "..." button as narrow as its text allows.
QPushButton* browseButton(QWidget* parent) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    // The width is the text's advance plus 24 pixels and stays fixed whatever the layout offers.
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    return b;
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// True only when the answer is OK; Cancel or any other answer gives false.
bool confirmProjectLength(QWidget* parent, MessageMemory& memory) {
    return showMessage(parent, memory, kLengthWord, kOkDefault,
                       QString::fromUtf8(strings::find(kLengthQuestion))) == MessageWord::kOk;
}

ProjectSettingsDialog::ProjectSettingsDialog(CPanZoomDoc& document, QWidget* parent,
                                             std::optional<int> sceneId)
    : QDialog(parent),
      m_document(document),
      m_before(ProjectSettings::read(document.document(), sceneId)),
      m_values(m_before) {
    setWindowTitle(tr("Project Settings"));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->addTab(makeProjectPage(), tr("Project Properties"));
    m_pages->addTab(makeScenePage(), tr("Scene Properties"));
    m_pages->addTab(makeMetaPage(), tr("Meta Data"));
    layout->addWidget(m_pages);
    // The page last open comes back first.
    AppRegistry& registry = m_document.app().registry();
    // A missing registry value gives page 0.
    m_pages->setCurrentIndex(static_cast<int>(
        registry.readDword(AppRegistry::Root::User, kTabCache, kTabName).value_or(0)));
    // A given scene overrides the remembered page with Scene Properties, index 1.
    if (sceneId) {
        m_pages->setCurrentIndex(1);
    }
    // Connected only after the first page is set, so neither the restored index nor the forced
    // scene page is written back; only the user's own switching is stored.
    connect(m_pages, &QTabWidget::currentChanged, this, [&registry](int index) {
        registry.writeDword(kTabCache, kTabName, static_cast<std::uint32_t>(index));
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A length that is no time, or out of its range, is said so and left to correct.
        if (!timesTaken(this, {m_projectLength, m_sceneLength})) {
            return;
        }
        // Its result is not used: the dialog closes with Accepted whether or not anything changed.
        applyChanges();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QWidget* ProjectSettingsDialog::makeProjectPage() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    // The scene count is only shown; no field edits it.
    form->addRow(tr("Number of scenes:"), new QLabel(QString::number(m_before.sceneCount), page));

    m_colour = new QPushButton(page);
    m_colour->setAccessibleName(tr("Background colour"));
    auto* browseColour = browseButton(page);
    connect(browseColour, &QPushButton::clicked, this, [this] {
        const auto& c = m_values.background;
        const auto chosen = chooseColour(this, m_document.app().registry(), QColor(c.r, c.g, c.b),
                                         tr("Background Colour"));
        if (chosen) {
            // Only red, green and blue come from the chooser; the alpha of the previous background
            // is kept.
            m_values.background = {static_cast<std::uint8_t>(chosen->red()),
                                   static_cast<std::uint8_t>(chosen->green()),
                                   static_cast<std::uint8_t>(chosen->blue()), c.a};
            showBackground();
        }
    });
    // Clicking the swatch forwards to the "..." button, so both open the same colour chooser.
    connect(m_colour, &QPushButton::clicked, browseColour, &QPushButton::click);
    showBackground();
    form->addRow(tr("Background colour:"), row(page, {m_colour, browseColour}));

    m_projectLength = new TimeEdit(m_document.app(), page);
    m_projectLength->setObjectName("projectLength");
    m_projectLength->setRange(kMinSceneLength, kMaxSceneLength);
    m_projectLength->setTime(m_before.projectLength);
    // When the length cannot be edited the field is disabled; edited() then keeps the stored
    // length and timesTaken skips the field.
    m_projectLength->setEnabled(m_before.lengthEditable);
    form->addRow(tr("Duration:"), m_projectLength);

    m_aspect = new QComboBox(page);
    m_aspect->addItems(QString::fromUtf8(strings::find(kAspectChoices)).split('\n'));
    m_aspect->setCurrentIndex(static_cast<int>(m_before.aspect));
    m_customAspect = new QDoubleSpinBox(page);
    m_customAspect->setRange(0.1, 10.0);
    m_customAspect->setDecimals(3);
    m_customAspect->setValue(m_before.customAspect);
    // A ratio can be typed only for the Custom choice.
    m_customAspect->setEnabled(m_before.aspect == ProjectSettings::Aspect::Custom);
    connect(m_aspect, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto aspect = static_cast<ProjectSettings::Aspect>(index);
        m_customAspect->setEnabled(aspect == ProjectSettings::Aspect::Custom);
        // For a fixed choice the spin box shows that choice's ratio, taken from a default
        // ProjectSettings with only its aspect set, so switching to Custom starts from the last
        // fixed ratio.
        if (aspect != ProjectSettings::Aspect::Custom) {
            ProjectSettings chosen;
            chosen.aspect = aspect;
            m_customAspect->setValue(chosen.displayAspect());
        }
    });
    form->addRow(tr("Aspect ratio:"), row(page, {m_aspect, m_customAspect}));
    m_targetWidth = new QSpinBox(page);
    m_targetWidth->setRange(10, 1920);
    m_targetWidth->setValue(m_before.targetWidth);
    form->addRow(tr("Target width:"), m_targetWidth);

    m_sound = new QLineEdit(page);
    m_sound->setReadOnly(true);
    auto* chooseSound = browseButton(page);
    auto* remove = new QPushButton(tr("Remove"), page);
    auto* advanced = new QPushButton(tr("Advanced..."), page);
    connect(chooseSound, &QPushButton::clicked, this, [this] {
        // The file dialog opens at the current sound file; cancelling returns an empty string and
        // leaves the sound as it was.
        const QString chosen = chooseFileToOpen(this, m_document.app().folders(), kSoundFiles,
                                                tr("Load Audio"), text(m_values.soundFile));
        if (!chosen.isEmpty()) {
            m_values.soundFile = chosen.toStdString();
            showSound();
        }
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // Removing only empties the name in m_values; the project changes only when OK applies it.
        m_values.soundFile.clear();
        showSound();
    });
    connect(advanced, &QPushButton::clicked, this, &ProjectSettingsDialog::editSoundTimes);
    showSound();
    form->addRow(tr("Audio file:"), row(page, {m_sound, chooseSound, remove, advanced}));
    return page;
}

QWidget* ProjectSettingsDialog::makeScenePage() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    // The path is read-only text and changes only through the "..." button.
    m_picture = new QLineEdit(text(m_before.scenePicture), page);
    m_picture->setReadOnly(true);
    auto* choose = browseButton(page);
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString chosen = chooseFileToOpen(this, m_document.app().folders(), kPictureFiles,
                                                tr("Load Image"), m_picture->text());
        if (!chosen.isEmpty()) {
            m_picture->setText(chosen);
            m_pictureInfo->clear();  // known once the picture is loaded
        }
    });
    form->addRow(tr("Source image:"), row(page, {m_picture, choose}));
    m_pictureInfo =
        new QLabel(text(pictureInfoLine(m_before.pictureWidth, m_before.pictureHeight)), page);
    form->addRow(tr("Information:"), m_pictureInfo);
    m_sceneLength = new TimeEdit(m_document.app(), page);
    m_sceneLength->setObjectName("sceneLength");
    m_sceneLength->setRange(kMinSceneLength, kMaxSceneLength);
    m_sceneLength->setTime(m_before.sceneLength);
    form->addRow(tr("Duration:"), m_sceneLength);
    // In project editing no scene is current: the page says so, and its fields stay disabled.
    if (!m_before.hasScene) {
        // findChildren runs before the note is added, so every field found, the browse button
        // included, is disabled while the note itself stays enabled.
        for (QWidget* field : page->findChildren<QWidget*>()) {
            field->setEnabled(false);
        }
        // The disabled length shows no time; edited() does not read it, because hasScene is false.
        m_sceneLength->clear();
        auto* note = new QLabel(tr("No scene is being edited: choose Edit Scene to change a "
                                   "scene's picture and length."),
                                page);
        note->setWordWrap(true);
        form->insertRow(0, note);
    }
    return page;
}

QWidget* ProjectSettingsDialog::makeMetaPage() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    m_author = new QLineEdit(text(m_before.author), page);
    m_category = new QLineEdit(text(m_before.category), page);
    m_description = new QPlainTextEdit(text(m_before.description), page);
    form->addRow(tr("Author:"), m_author);
    form->addRow(tr("Category:"), m_category);
    form->addRow(tr("Description:"), m_description);
    return page;
}

// Shows the background both as its #rrggbb name and as a 16 by 16 swatch icon; alpha is not shown.
void ProjectSettingsDialog::showBackground() {
    const auto& c = m_values.background;
    m_colour->setText(QColor(c.r, c.g, c.b).name());
    QPixmap swatch(16, 16);
    swatch.fill(QColor(c.r, c.g, c.b));
    m_colour->setIcon(QIcon(swatch));
}

void ProjectSettingsDialog::showSound() {
    m_sound->setText(m_values.soundFile.empty() ? tr("No Audio") : text(m_values.soundFile));
}

void ProjectSettingsDialog::editSoundTimes() {
    // The page's own project length goes in, and comes back changed when the user fits it to
    // the sound.
    ProjectSettings values = edited();
    // The dialog edits only the local copy, so Cancel discards everything it changed.
    AudioPropertiesDialog dialog(m_document.app(), values, &m_document.document().sound(), this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Only the sound fields and, below, the project length are taken back; any other change the
    // dialog made to the copy is dropped.
    m_values.soundFile = values.soundFile;
    m_values.soundIn = values.soundIn;
    m_values.soundOut = values.soundOut;
    m_values.soundFadeIn = values.soundFadeIn;
    m_values.soundFadeOut = values.soundFadeOut;
    // A disabled length field is left alone; the returned length is compared with what the field
    // holds now, so an unchanged length records no agreement.
    if (m_projectLength->isEnabled() && values.projectLength != edited().projectLength) {
        m_projectLength->setTime(values.projectLength);
        // Agreed to in Audio Properties already: OK does not ask again for this length.
        m_agreedLength = values.projectLength;
    }
    showSound();
}

ProjectSettings ProjectSettingsDialog::edited() const {
    ProjectSettings s = m_values;
    // A disabled project length keeps the value in m_values, which is m_before's, since nothing
    // else writes it.
    s.projectLength = m_projectLength->isEnabled() ? m_projectLength->time() : s.projectLength;
    // The cast depends on the combo items being in enum order.
    s.aspect = static_cast<ProjectSettings::Aspect>(m_aspect->currentIndex());
    s.customAspect = m_customAspect->value();
    s.targetWidth = m_targetWidth->value();
    // Without a scene, the picture and scene length stay as read, since their fields are disabled
    // and the length is cleared.
    if (s.hasScene) {
        s.scenePicture = m_picture->text().toStdString();
        s.sceneLength = m_sceneLength->time();
    }
    s.author = m_author->text().toStdString();
    s.category = m_category->text().toStdString();
    s.description = m_description->toPlainText().toStdString();
    return s;
}

bool ProjectSettingsDialog::applyChanges() {
    MessageMemory memory(m_document.app().registry());
    const auto applied =
        ProjectSettings::apply(m_document.document(), m_before, edited(), [this, &memory] {
            if (m_agreedLength == edited().projectLength) {
                return true;
            }
            return confirmProjectLength(this, memory);
        });
    // Problems are reported, but the changed flag is still returned and the dialog still closes.
    if (!applied.problems.empty()) {
        QMessageBox::warning(this, tr("Pictomove - Warning"), text(applied.problems));
    }
    // The display aspect last chosen, for whatever makes a project next.
    if (StoreKeyPtr render = m_document.app().registry().openUserKey("PzRenderSettings", true)) {
        render->setDouble("VAspRatio", m_document.context().project().vAspRatio());
        m_document.app().registry().flushUser();
    }
    return applied.changed;
}

}  // namespace pm::ui
