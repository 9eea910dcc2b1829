#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class QDoubleSpinBox;
class QTabWidget;

namespace pm::ui {

// The "Preferences" dialog: the pages the program's parts add, in the order they add them. OK
// applies every page in that order; Cancel applies none.
class PreferenceSheet : public QDialog {
    Q_OBJECT
public:
    explicit PreferenceSheet(QWidget* parent = nullptr);

    // The sheet takes the page; `apply` carries the page's values to its owner.
    void addPage(QWidget* page, const QString& title, std::function<void()> apply);
    int pageCount() const;
    QString pageTitle(int index) const;
    QWidget* page(int index) const;
    int currentPage() const;
    // The page with this title opens first, when there is one.
    void showPage(const QString& title);
    // What OK does before the dialog closes.
    void applyPages();

private:
    QTabWidget* m_tabs = nullptr;
    std::vector<std::function<void()>> m_apply;
};

// A number field of a preference page: its range, step and decimals, and its value.
QDoubleSpinBox* preferenceNumber(QWidget* parent, double minimum, double maximum, double step,
                                 int decimals, double value, const QString& suffix = {});

}  // namespace pm::ui
