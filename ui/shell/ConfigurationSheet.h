#pragma once

#include <QDialog>
#include <map>
#include <memory>
#include <string>

class QWidget;

namespace pm {
class ExporterInstance;
class MemoryStorage;
}  // namespace pm

namespace pm::ui {

// An exporter's configuration sheet ("Config..."): a tab for each page the exporter describes, its
// fields filled from the exporter's settings. OK gives the edited settings back to the exporter;
// Cancel leaves it as it was.
class ConfigurationSheet : public QDialog {
    Q_OBJECT
public:
    ConfigurationSheet(ExporterInstance& exporter, QWidget* parent = nullptr);
    ~ConfigurationSheet() override;

    // Whether the exporter described any page (the sheet is worth showing).
    bool hasPages() const { return !m_editors.empty(); }
    // The field editing a settings value, by its key (tests set them).
    QWidget* field(const std::string& key) const;

    void accept() override;

private:
    ExporterInstance& m_exporter;
    std::unique_ptr<MemoryStorage> m_settings;
    // Each field's key, its editor and its kind.
    struct Editor {
        QWidget* widget = nullptr;
        int kind = 0;
    };
    std::map<std::string, Editor> m_editors;
};

}  // namespace pm::ui
