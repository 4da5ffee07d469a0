/*
 * Builds one grid row for picking a folder, wired so the button fills the editor through the
 * folder dialog.
 */
#include "admin/gui/backupfolderrow.h"

#include "platform/dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// parent owns the three widgets. The caller keeps the counter, so calls one after another stack
// their rows; "ESqlFolder" gives a button named "BtnSqlFolder".
QLineEdit* AddBackupFolderRow(QGridLayout* grid, int& row, QWidget* parent, const char* name, const char16_t* caption)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    auto* label = new QLabel(QString::fromUtf16(caption), parent);
    label->setBuddy(edit);
    auto* choose = new QPushButton(QStringLiteral("..."), parent);
    choose->setObjectName(QStringLiteral("Btn") + QLatin1String(name).mid(1));
    QObject::connect(choose, &QPushButton::clicked, edit, [edit] {
        const QString chosen = Dialogs().ChooseFolder(QStringLiteral("Выбор папки"), edit->text());
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(choose, row, 2);
    ++row;
    return edit;
}
