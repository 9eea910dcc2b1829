/*
 * Runs the Export To File dialog: the user picks one of the exporter manager's file formats, a
 * target path and a stored configuration preset, and on Export the path is checked and kept in
 * m_path. Choosing a format (chooseFormat) makes a fresh exporter, fits the file's extension to it
 * and reloads the presets (loadPresets). loadPresets then either applies the selected preset or
 * gives the exporter the project's own output size. Preset choice, Config, Add and Delete all
 * reconfigure that one exporter and keep Add and Delete in step with whether the configuration is
 * a saved, deletable preset. m_loading silences the preset box's signal while the code itself
 * refills or reselects it.
 */
#include "ui/shell/RenderVideoDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/AppRegistry.h"
#include "app/CPanZoomApp.h"
#include "app/RememberedFolders.h"
#include "audio/SoundTrack.h"
#include "core/MessageIds.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/StringTable.h"
#include "document/ProjectDocument.h"
#include "export/ExportJob.h"
#include "export/ExporterFormat.h"
#include "export/ExporterInstance.h"
#include "export/ExporterManager.h"
#include "store/MemoryStorage.h"
#include "store/StoreKey.h"
#include "ui/framework/MessageBox.h"
#include "ui/shell/CPanZoomDoc.h"
#include "ui/shell/ConfigurationSheet.h"

namespace pm::ui {

namespace {

// kExportSection and kLastExporter locate the last format in the user registry; kExportFolder is
// the key of the export folder among the app's remembered folders.
constexpr char kExportSection[] = "GUI\\Export";
constexpr char kLastExporter[] = "LastExporter";
constexpr char kExportFolder[] = "ExportPath";
constexpr int kTitle = 279;
constexpr int kNameTitle = 281;
using Word = MessageWord;
constexpr std::uint32_t kError = Word::kErrorKind, kInfo = Word::kInfoKind;
constexpr std::uint32_t kOk = Word::kOkButton, kCancel = Word::kCancelButton,
                        kYes = Word::kYesButton, kNo = Word::kNoButton;
// Each word ORs a message number with its kind and button flags; the same number picks the text
// formatted into the question.
constexpr std::uint32_t kOverwrite = 516 | kYes | kNo;
constexpr std::uint32_t kDeletePreset = 520 | kInfo | kOk | kCancel;

QString qtext(const std::string& s) {
    return QString::fromStdString(s);
}

// "*.mp4;*.MP4" gives ".mp4".
std::string extensionOf(const std::string& pattern) {
    // The result runs from the first dot up to the next ';' or the end: in "*.mp4;*.MP4" the dot
    // is at 1 and ';' at 5, giving substr(1, 4); with no ';' the rest of the string is kept; with
    // no dot the extension is empty.
    const auto dot = pattern.find('.');
    if (dot == std::string::npos) {
        return {};
    }
    return pattern.substr(dot, pattern.find(';', dot) - dot);
}

}  // namespace

RenderVideoDialog::RenderVideoDialog(CPanZoomDoc& document, ExporterManager* manager,
                                     QWidget* parent)
    : QDialog(parent), m_document(document), m_manager(manager) {
    setWindowTitle(qtext(strings::text(kTitle)));
    setMinimumWidth(560);
    CPanZoomApp& app = document.app();
    // Without a manager no format is listed, no exporter is made, and Export does nothing.
    if (m_manager != nullptr) {
        for (const auto& format : m_manager->formats()) {
            // Only file exporters are offered; other kinds from the manager are left out.
            if (format->kind == kFileExporter) {
                m_formats.push_back(format);
            }
        }
    }
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_formatBox = new QComboBox(this);
    for (const auto& format : m_formats) {
        m_formatBox->addItem(qtext(format->displayName + " (" + format->filePattern + ")"));
    }
    form->addRow(tr("File type:"), m_formatBox);
    auto* fileRow = new QHBoxLayout;
    m_file = new QLineEdit(this);
    auto* browse = new QPushButton("...", this);
    browse->setFixedWidth(32);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    form->addRow(tr("File:"), fileRow);
    column->addLayout(form);

    auto* group = new QGroupBox(tr("Format"), this);
    auto* groupColumn = new QVBoxLayout(group);
    m_presetBox = new QComboBox(group);
    m_presetBox->setToolTip(tr("List of all configurations for the selected file format"));
    groupColumn->addWidget(m_presetBox);
    m_summary = new QPlainTextEdit(group);
    m_summary->setReadOnly(true);
    m_summary->setToolTip(
        tr("Information about the current configuration of the selected file "
           "format"));
    m_summary->setMaximumHeight(110);
    groupColumn->addWidget(m_summary);
    auto* buttons = new QHBoxLayout;
    m_config = new QPushButton(tr("Config..."), group);
    m_config->setToolTip(tr("Press to custom configure the selected file format"));
    buttons->addWidget(m_config);
    m_add = new QPushButton(tr("Add..."), group);
    m_add->setToolTip(tr("Add the current configuration to the configuration list"));
    m_delete = new QPushButton(tr("Delete..."), group);
    m_delete->setToolTip(
        tr("Delete the currently selected configuration entry from the "
           "configuration list"));
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    groupColumn->addLayout(buttons);
    column->addWidget(group);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(tr("Export"));
    connect(box, &QDialogButtonBox::accepted, this, &RenderVideoDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(box);

    connect(browse, &QPushButton::clicked, this, &RenderVideoDialog::browse);
    // The format box is connected after it was filled, so adding its first item did not run
    // chooseFormat; the constructor calls it directly below.
    connect(m_formatBox, &QComboBox::currentIndexChanged, this, &RenderVideoDialog::chooseFormat);
    connect(m_presetBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Picks made by the user apply the preset; picks made while m_loading is set come from the
        // code itself and are handled where they happen.
        if (!m_loading) {
            applyPreset(index);
        }
    });
    connect(m_add, &QPushButton::clicked, this, [this] {
        bool ok = false;
        // The suggested name is the first line of the configuration summary; a cancelled or blank
        // name adds nothing, and the name is trimmed and cut to at most 259 characters.
        const QString first = summary().section('\n', 0, 0);
        const QString name =
            QInputDialog::getText(this, qtext(strings::text(kNameTitle)),
                                  qtext(strings::text(kNameTitle)), QLineEdit::Normal, first, &ok);
        if (ok && !name.trimmed().isEmpty()) {
            addPreset(name.trimmed().left(259).toStdString());
        }
    });
    connect(m_delete, &QPushButton::clicked, this, &RenderVideoDialog::deletePreset);
    connect(m_config, &QPushButton::clicked, this, [this] {
        if (!m_exporter) {
            return;
        }
        ConfigurationSheet sheet(*m_exporter, this);
        // A sheet without pages is never shown; after OK the configuration matches no preset any
        // more, which configured() shows.
        if (sheet.hasPages() && sheet.exec() == QDialog::Accepted) {
            configured();
        }
    });

    // The file: the project's name in the folder exported to last.
    const std::string title =
        std::filesystem::path(m_document.title().toStdString()).stem().string();
    const std::string folder = app.folders().folder(kExportFolder);
    m_file->setText(qtext((std::filesystem::path(folder) / title).string()));
    // The format used last, else our MP4 writer, else the first.
    if (m_manager != nullptr && !m_formats.empty()) {
        const std::string last =
            app.registry()
                .readString(AppRegistry::Root::User, kExportSection, kLastExporter)
                .value_or("");
        const auto preferred = preferredFileFormat(*m_manager, last);
        const auto at = std::find(m_formats.begin(), m_formats.end(), preferred);
        // A preferred format that is not among the listed file formats falls back to index 0.
        const int index = at == m_formats.end() ? 0 : static_cast<int>(at - m_formats.begin());
        m_formatBox->setCurrentIndex(index);
        // Called directly because setting the index the box already has (0 after filling) emits no
        // signal, and the format still needs its exporter.
        chooseFormat(index);
    }
}

RenderVideoDialog::~RenderVideoDialog() {
    // Closed here as well, so presets opened by chooseFormat are closed whichever way the dialog
    // ends.
    m_presets.close();
}

QString RenderVideoDialog::summary() const {
    return m_summary->toPlainText();
}

int RenderVideoDialog::ask(std::uint32_t word, const QString& text) {
    MessageMemory memory(m_document.app().registry());
    // Every question of this dialog passes kAlwaysShow; callers compare the returned button with
    // kOk or kYes.
    return showMessage(this, memory, MessageWord{word}, MessageWord::kAlwaysShow, text);
}

void RenderVideoDialog::chooseFormat(int index) {
    // An index of -1 (an emptied box) or one past the list is ignored.
    if (index < 0 || index >= static_cast<int>(m_formats.size())) {
        return;
    }
    CPanZoomApp& app = m_document.app();
    const auto& format = m_formats[static_cast<std::size_t>(index)];
    // The old presets and exporter are released before the new exporter is made, and Config stays
    // off unless the new one qualifies.
    m_presets.close();
    m_exporter.reset();
    m_config->setEnabled(false);
    m_exporter = m_manager->createExporter(format);
    // If no exporter can be made, the presets stay closed and the last-used format is not
    // recorded.
    if (!m_exporter) {
        m_summary->setPlainText(tr("This file type cannot be written now."));
        return;
    }
    app.registry().writeString(kExportSection, kLastExporter, format->identifier);
    // The typed name follows the type: its extension becomes the format's.
    std::filesystem::path file = m_file->text().toStdString();
    if (!file.empty()) {
        file.replace_extension(extensionOf(format->filePattern));
        m_file->setText(qtext(file.string()));
    }
    // Config needs both the capability flag and at least one page.
    m_config->setEnabled((m_exporter->capabilities() & plugin::kHasConfigurationPages) != 0 &&
                         !m_exporter->configurationPages().empty());
    loadPresets();
}

void RenderVideoDialog::loadPresets() {
    // While m_loading is set, clearing and refilling the box cannot apply a preset through its
    // signal; the selected preset is applied explicitly below.
    m_loading = true;
    m_presetBox->clear();
    m_add->setEnabled(false);
    m_delete->setEnabled(false);
    // Without a settings folder (a macro nobody set) there are no presets: never a folder
    // made wherever the program happens to run.
    const std::filesystem::path folder = m_document.app().macros().expand("{CFG}/Settings");
    // A folder that is not absolute skips open, leaving the box empty.
    if (m_exporter && folder.is_absolute() && m_presets.open(folder, m_exporter->presetName())) {
        for (const ExportPresets::Entry& entry : m_presets.entries()) {
            m_presetBox->addItem(qtext(entry.name));
        }
    } else if (!m_presets.problem().empty()) {
        ask(kError, tr("The presets cannot be read from %1.\n\nThis file type is offered "
                       "without them; the file is left as it is.")
                        .arg(qtext(m_presets.problem())));
    }
    m_loading = false;
    const int selected = m_presets.selected();
    // A selected preset configures the exporter; otherwise the exporter gets only Width and Height
    // from a fresh in-memory store, and Add can save that configuration when the presets are
    // writable.
    if (selected >= 0) {
        m_presetBox->setCurrentIndex(selected);
        applyPreset(selected);
    } else if (m_exporter) {
        // Without a preset the video has the project's own size, as the command line makes it.
        const Project& project = m_document.context().project();
        MemoryStorage store;
        store.open();
        StoreKeyPtr settings = store.root();
        settings->setInt("Width", project.defaultOutputWidth());
        settings->setInt("Height", project.defaultOutputHeight());
        m_exporter->loadSettings(settings.get());
        m_summary->setPlainText(qtext(m_exporter->configurationSummary()));
        m_add->setEnabled(m_presets.writable());
    }
}

void RenderVideoDialog::applyPreset(int index) {
    if (!m_exporter || index < 0 || index >= static_cast<int>(m_presets.entries().size())) {
        return;
    }
    // Once a preset is applied Add is off, since the configuration already is that preset; Delete
    // needs writable presets and an entry not marked read-only.
    m_presets.apply(index, *m_exporter);
    m_summary->setPlainText(qtext(m_exporter->configurationSummary()));
    m_add->setEnabled(false);
    m_delete->setEnabled(m_presets.writable() &&
                         !m_presets.entries()[static_cast<std::size_t>(index)].readOnly);
}

void RenderVideoDialog::configured() {
    // Index -1 shows no preset, since the sheet's configuration matches none; m_loading keeps that
    // change from applying one.
    m_loading = true;
    m_presetBox->setCurrentIndex(-1);
    m_loading = false;
    m_summary->setPlainText(m_exporter ? qtext(m_exporter->configurationSummary()) : QString());
    m_add->setEnabled(m_exporter && m_presets.writable());
    m_delete->setEnabled(false);
}

bool RenderVideoDialog::addPreset(const std::string& name) {
    if (!m_exporter || !m_presets.writable()) {
        return false;
    }
    // A failed add leaves the list and the box unchanged; on success the box is rebuilt from all
    // entries and the returned index is selected and applied, which turns Add off and sets Delete.
    const std::optional<int> added = m_presets.add(name, *m_exporter);
    if (!added) {
        return false;
    }
    m_loading = true;
    m_presetBox->clear();
    for (const ExportPresets::Entry& entry : m_presets.entries()) {
        m_presetBox->addItem(qtext(entry.name));
    }
    m_loading = false;
    m_presetBox->setCurrentIndex(*added);
    applyPreset(*added);
    return true;
}

bool RenderVideoDialog::deletePreset() {
    const int index = m_presetBox->currentIndex();
    // Needs a selected entry and writable presets; the name is read before removal so the question
    // can show it.
    if (index < 0 || !m_presets.writable()) {
        return false;
    }
    const std::string name = m_presets.entries()[static_cast<std::size_t>(index)].name;
    // Only OK goes on; any other answer, or a failed remove, leaves the list unchanged.
    if (ask(kDeletePreset, qtext(strings::format(520, {textArg(name)}))) != MessageWord::kOk ||
        !m_presets.remove(index)) {
        return false;
    }
    m_loading = true;
    // The exporter keeps the deleted preset's configuration, so no entry is selected and Add is
    // enabled to save it again.
    m_presetBox->removeItem(index);
    m_presetBox->setCurrentIndex(-1);
    m_loading = false;
    m_add->setEnabled(true);
    m_delete->setEnabled(false);
    return true;
}

void RenderVideoDialog::browse() {
    const int index = m_formatBox->currentIndex();
    QString filter;
    if (index >= 0 && index < static_cast<int>(m_formats.size())) {
        const auto& format = m_formats[static_cast<std::size_t>(index)];
        // "MP4 (*.mp4;*.MP4)" becomes "MP4 (*.mp4 *.MP4)", because Qt filters separate patterns
        // with spaces.
        filter = qtext(format->displayName + " (" + format->filePattern + ")");
        filter.replace(';', ' ');
    }
    // The program asks before overwriting, once the exporter has settled the name.
    const QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), m_file->text(), filter,
                                                        nullptr, QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty()) {
        m_file->setText(chosen);
    }
}

void RenderVideoDialog::accept() {
    // Without an exporter, Export keeps the dialog open and says nothing.
    if (!m_exporter) {
        return;
    }
    CPanZoomApp& app = m_document.app();
    std::filesystem::path typed = m_file->text().trimmed().toStdString();
    // A path ending in a separator has an empty filename and is refused like an empty one.
    if (typed.empty() || typed.filename().empty()) {
        ask(kError, tr("Type the name of the file to write, or choose it with \"...\"."));
        return;
    }
    // A bare or relative name is placed in the remembered export folder.
    if (typed.is_relative()) {
        typed = std::filesystem::path(app.folders().folder(kExportFolder)) / typed;
    }
    ProjectDocument& project = m_document.document();
    // checkExportFile settles the final path and says whether it exists and which audio question,
    // if any, to ask; every later step uses check.path, not the typed text.
    const ExportFileCheck check =
        checkExportFile(*m_exporter, typed.string(), project.sound().isPresent());
    // A video written over what the project reads would destroy the project's own material.
    for (const std::string& input : project.inputFiles()) {
        std::error_code error;
        // The error code keeps equivalent from throwing; a path that does not exist yet sets an
        // error and so never matches.
        if (std::filesystem::equivalent(check.path, input, error) && !error) {
            ask(kError, tr("The video cannot be written to %1: the project reads that file.")
                            .arg(qtext(check.path)));
            return;
        }
    }
    // Overwriting needs Yes; No or closing the message keeps the dialog open.
    if (check.exists &&
        ask(kOverwrite, qtext(strings::format(516, {textArg(check.path)}))) != MessageWord::kYes) {
        return;
    }
    // audioQuestion is a message number that forms the word with Info, OK and Cancel and also
    // picks the text; zero means no question.
    if (check.audioQuestion != 0 &&
        ask(static_cast<std::uint32_t>(check.audioQuestion) | kInfo | kOk | kCancel,
            qtext(strings::text(check.audioQuestion))) != MessageWord::kOk) {
        return;
    }
    // The folder is remembered and the path kept only after every check and question has passed;
    // the presets are closed before the dialog closes.
    app.folders().rememberFolderOf(kExportFolder, check.path);
    m_path = check.path;
    m_presets.close();
    QDialog::accept();
}

}  // namespace pm::ui
