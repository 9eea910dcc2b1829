/*
 * Builds an exporter's settings dialog from the pages the exporter describes. The constructor has
 * the exporter write its current settings into an in-memory store, makes one editor per field of a
 * known kind filled from that store, and records each editor with its kind under the field's key.
 * On OK, accept reads every recorded editor back into the same store, turning frame rates back
 * into ticks per frame, and hands the store to the exporter's loadSettings. Only accept calls
 * loadSettings, so Cancel leaves the exporter untouched.
 */
#include "ui/shell/ConfigurationSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "core/TickTime.h"
#include "export/ExporterInstance.h"
#include "export/PluginApi.h"
#include "store/MemoryStorage.h"
#include "store/StoreKey.h"

namespace pm::ui {

namespace {

QString qtext(const std::string& s) {
    return QString::fromStdString(s);
}

// Only a result from 1 to the buffer's 256 bytes is taken as text; any other result gives an empty
// string.
std::string textOf(StoreKey& settings, const std::string& key) {
    char text[256] = {};
    const std::int64_t got = settings.getString(key, text, sizeof text, nullptr);
    return got > 0 && got <= static_cast<std::int64_t>(sizeof text) ? std::string(text)
                                                                    : std::string();
}

// One field's editor, holding the settings' value.
QWidget* makeEditor(const ConfigurationPage::Field& f, StoreKey& settings, QWidget* parent) {
    switch (f.kind) {
        case plugin::kFieldInteger: {
            auto* box = new QSpinBox(parent);
            // The field's limits are 64-bit but the spin box takes int, so they are narrowed here.
            box->setRange(static_cast<int>(f.minimum), static_cast<int>(f.maximum));
            box->setValue(settings.getInt(f.key, static_cast<int>(f.minimum)));
            return box;
        }
        // Stored as ticks per frame but shown as frames per second; the limits are divided by
        // 1000, so they are in thousandths of a frame per second (1000 to 60000 shows 1.000 to
        // 60.000).
        case plugin::kFieldFrameRate: {
            auto* box = new QDoubleSpinBox(parent);
            box->setDecimals(3);
            box->setRange(static_cast<double>(f.minimum) / 1000.0,
                          static_cast<double>(f.maximum) / 1000.0);
            // With no stored value the default is a frame of kTicksPerSecond / 30, which shows as
            // 30.000; a stored kTicksPerSecond / 25 shows 25.000, and a non-positive length falls
            // back to 30.
            const std::int64_t frame = settings.getInt64(f.key, kTicksPerSecond / 30);
            box->setValue(frame > 0
                              ? static_cast<double>(kTicksPerSecond) / static_cast<double>(frame)
                              : 30.0);
            return box;
        }
        case plugin::kFieldChoice: {
            auto* box = new QComboBox(parent);
            for (const std::string& choice : f.choices) {
                box->addItem(qtext(choice));
            }
            // A stored text that matches no choice, or an empty one, selects the first choice.
            const int at = box->findText(qtext(textOf(settings, f.key)));
            box->setCurrentIndex(at >= 0 ? at : 0);
            return box;
        }
        case plugin::kFieldToggle: {
            auto* box = new QCheckBox(parent);
            box->setChecked(settings.getInt(f.key, 0) != 0);
            return box;
        }
        default:
            // The constructor skips a null editor, so an unknown kind gets no row and no entry in
            // m_editors.
            return nullptr;
    }
}

}  // namespace

ConfigurationSheet::ConfigurationSheet(ExporterInstance& exporter, QWidget* parent)
    : QDialog(parent), m_exporter(exporter), m_settings(std::make_unique<MemoryStorage>()) {
    setWindowTitle(qtext(exporter.format().displayName));
    // The exporter writes its current settings into the store's root, so every editor starts from
    // the exporter's own values and keys without an editor keep them on OK.
    m_settings->open();
    StoreKeyPtr settings = m_settings->root();
    exporter.saveSettings(settings.get());
    auto* column = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    column->addWidget(tabs);
    for (const ConfigurationPage& page : exporter.configurationPages()) {
        auto* widget = new QWidget(tabs);
        auto* form = new QFormLayout(widget);
        for (const ConfigurationPage::Field& f : page.fields) {
            QWidget* editor = makeEditor(f, *settings, widget);
            if (editor == nullptr) {
                continue;  // a kind this program does not know
            }
            editor->setToolTip(qtext(f.tip));
            form->addRow(qtext(f.label) + ":", editor);
            // A key that appears again on a later page replaces the earlier entry, so only the
            // last editor for that key is read back on OK.
            m_editors[f.key] = {editor, f.kind};
        }
        tabs->addTab(widget, qtext(page.title));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ConfigurationSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

ConfigurationSheet::~ConfigurationSheet() = default;

// Null for a key with no editor, whether its kind was unknown or no page described it.
QWidget* ConfigurationSheet::field(const std::string& key) const {
    const auto it = m_editors.find(key);
    return it == m_editors.end() ? nullptr : it->second.widget;
}

void ConfigurationSheet::accept() {
    StoreKeyPtr settings = m_settings->root();
    for (const auto& [key, editor] : m_editors) {
        switch (editor.kind) {
            case plugin::kFieldInteger:
                // The kind recorded with each widget is the one makeEditor switched on, so each
                // cast names the widget type built for it.
                settings->setInt(key, static_cast<QSpinBox*>(editor.widget)->value());
                break;
            case plugin::kFieldFrameRate: {
                const double fps = static_cast<QDoubleSpinBox*>(editor.widget)->value();
                // Frames per second back to ticks per frame, rounded to the nearest tick: 25.000
                // gives kTicksPerSecond / 25.
                settings->setInt64(key, static_cast<std::int64_t>(std::llround(
                                            static_cast<double>(kTicksPerSecond) / fps)));
                break;
            }
            case plugin::kFieldChoice:
                settings->setString(
                    key, static_cast<QComboBox*>(editor.widget)->currentText().toStdString());
                break;
            case plugin::kFieldToggle:
                settings->setInt(key, static_cast<QCheckBox*>(editor.widget)->isChecked() ? 1 : 0);
                break;
            default:
                break;
        }
    }
    // The exporter loads the edited store before the dialog closes as Accepted.
    m_exporter.loadSettings(settings.get());
    QDialog::accept();
}

}  // namespace pm::ui
