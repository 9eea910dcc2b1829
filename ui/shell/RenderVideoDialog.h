#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "export/ExportPresets.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pm {
class ExporterInstance;
class ExporterManager;
struct ExporterFormat;
}  // namespace pm

namespace pm::ui {

class CPanZoomDoc;

// Export To File: the file format (each exporter's file formats), the file, and the format's
// presets with their summary. OK checks the name as the exporter wants it, refuses a file the
// project reads (its own file, a picture, its sound), asks before overwriting and about sound the
// exporter adds or drops, and hands the exporter and the file to the caller.
class RenderVideoDialog : public QDialog {
    Q_OBJECT
public:
    // The file formats are those of `manager` (the program's exporters).
    RenderVideoDialog(CPanZoomDoc& document, ExporterManager* manager, QWidget* parent = nullptr);
    ~RenderVideoDialog() override;

    // False when no exporter writes files: the dialog is not worth showing.
    bool hasFormats() const { return !m_formats.empty(); }
    // After OK: the exporter, with the chosen preset's settings, and the file to write.
    std::shared_ptr<ExporterInstance> exporter() const { return m_exporter; }
    const std::string& path() const { return m_path; }

    // The parts the user works with (tests drive them).
    QComboBox& formats() const { return *m_formatBox; }
    QLineEdit& file() const { return *m_file; }
    QComboBox& presets() const { return *m_presetBox; }
    QString summary() const;
    QPushButton& configButton() const { return *m_config; }
    QPushButton& addButton() const { return *m_add; }
    QPushButton& deleteButton() const { return *m_delete; }
    // Add... with the name given (the name dialog's answer).
    bool addPreset(const std::string& name);
    bool deletePreset();
    // After the configuration sheet's OK: the settings are the user's own, no preset's.
    void configured();

    void accept() override;

private:
    void chooseFormat(int index);
    void loadPresets();
    void applyPreset(int index);
    void browse();
    int ask(std::uint32_t word, const QString& text);

    CPanZoomDoc& m_document;
    ExporterManager* m_manager;
    std::vector<std::shared_ptr<const ExporterFormat>> m_formats;
    std::shared_ptr<ExporterInstance> m_exporter;
    ExportPresets m_presets;
    std::string m_path;
    QComboBox* m_formatBox = nullptr;
    QLineEdit* m_file = nullptr;
    QComboBox* m_presetBox = nullptr;
    QPlainTextEdit* m_summary = nullptr;
    QPushButton* m_config = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    bool m_loading = false;
};

}  // namespace pm::ui
