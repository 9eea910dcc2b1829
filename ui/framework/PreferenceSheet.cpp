/*
 * Builds a tabbed dialog whose pages are added one by one with an apply function, kept in a vector
 * that runs parallel to the tabs. OK runs every non-empty apply function in the order the pages
 * were added and then accepts; Cancel only rejects, so no values reach their owners.
 * preferenceNumber makes the number fields such pages use.
 */
#include "ui/framework/PreferenceSheet.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pm::ui {

PreferenceSheet::PreferenceSheet(QWidget* parent) : QDialog(parent), m_tabs(new QTabWidget(this)) {
    setWindowTitle(tr("Preferences"));
    // Wide enough for every page's tab.
    setMinimumSize(600, 360);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        applyPages();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void PreferenceSheet::addPage(QWidget* page, const QString& title, std::function<void()> apply) {
    m_tabs->addTab(page, title);
    m_apply.push_back(std::move(apply));
}

int PreferenceSheet::pageCount() const {
    return m_tabs->count();
}

QString PreferenceSheet::pageTitle(int index) const {
    return m_tabs->tabText(index);
}

QWidget* PreferenceSheet::page(int index) const {
    return m_tabs->widget(index);
}

int PreferenceSheet::currentPage() const {
    return m_tabs->currentIndex();
}

// Titles are compared exactly and the first match wins; an unknown title leaves the current page
// as it is.
void PreferenceSheet::showPage(const QString& title) {
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->tabText(i) == title) {
            m_tabs->setCurrentIndex(i);
            return;
        }
    }
}

void PreferenceSheet::applyPages() {
    for (const auto& apply : m_apply) {
        // An empty function lets a page be added that has nothing to apply.
        if (apply) {
            apply();
        }
    }
}

QDoubleSpinBox* preferenceNumber(QWidget* parent, double minimum, double maximum, double step,
                                 int decimals, double value, const QString& suffix) {
    auto* field = new QDoubleSpinBox(parent);
    field->setDecimals(decimals);
    field->setRange(minimum, maximum);
    field->setSingleStep(step);
    field->setValue(value);
    field->setSuffix(suffix);
    // A number typed past the range stops at its end.
    field->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return field;
}

}  // namespace pm::ui
