/*
 * Builds the dialog that asks again for a picture or sound file that could not be opened. It shows
 * an optional reason, an editable path with a "..." button that calls the supplied browser and,
 * for pictures only, a same-folder search box. Retry stores the trimmed path as the answer and
 * accepts; the give-up button clears the answer and rejects, so the answer is read once exec
 * returns.
 */
#include "ui/shell/MissingFileDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pm::ui {

MissingFileDialog::MissingFileDialog(Kind kind, const QString& path, const QString& reason,
                                     bool searchSameFolder, Browser browse, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Could not find or open file"));
    auto* layout = new QVBoxLayout(this);
    // A file that is there but cannot be read is not "missing": say what is wrong with it.
    if (!reason.trimmed().isEmpty()) {
        // Only a reason with text gets a label, so reasonLabel stays null otherwise; because the
        // reason is trimmed, one made of spaces alone counts as none.
        m_reason = new QLabel(reason.trimmed(), this);
        m_reason->setWordWrap(true);
        m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(m_reason);
    }
    layout->addWidget(new QLabel(tr("Please browse to missing file:"), this));
    auto* row = new QHBoxLayout;
    m_path = new QLineEdit(path, this);
    m_path->setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    row->addWidget(m_path, 1);
    m_browse = new QPushButton(tr("..."), this);
    // Without auto-default the browse button never becomes the default button when it has focus,
    // so Enter in the path field keeps going to Retry.
    m_browse->setAutoDefault(false);
    row->addWidget(m_browse);
    layout->addLayout(row);
    if (kind == Kind::Picture) {
        m_search = new QCheckBox(
            tr("Automatically look in same folder for any other missing images"), this);
        m_search->setChecked(searchSameFolder);
        layout->addWidget(m_search);
    }
    auto* buttons = new QDialogButtonBox(this);
    m_retry = buttons->addButton(tr("&Retry"), QDialogButtonBox::AcceptRole);
    m_giveUp = buttons->addButton(
        kind == Kind::Picture ? tr("&Use Default Image") : tr("&Don't Use Audio"),
        QDialogButtonBox::RejectRole);
    m_retry->setDefault(true);
    layout->addWidget(buttons);

    connect(m_browse, &QPushButton::clicked, this, [this, browse = std::move(browse)] {
        // An empty browser leaves "..." doing nothing, and a cancelled browse (an empty result)
        // keeps whatever path is typed.
        if (!browse) {
            return;
        }
        const QString chosen = browse(m_path->text());
        if (!chosen.isEmpty()) {
            m_path->setText(chosen);
        }
    });
    connect(m_retry, &QPushButton::clicked, this, [this] {
        m_answer = m_path->text().trimmed();
        accept();
    });
    connect(m_giveUp, &QPushButton::clicked, this, [this] {
        m_answer.clear();
        reject();
    });
}

// False for sounds, which have no box, whatever was passed to the constructor.
bool MissingFileDialog::searchSameFolder() const {
    return m_search != nullptr && m_search->isChecked();
}

}  // namespace pm::ui
