/*
 * A dialog that picks a saved report to open, or a name to save one under, from the reports of one
 * folder. The folder is shared state behind SavedReportsDir, so a change made here outlasts the
 * dialog. FillReportList reads it into reports_ and list_, which must keep the same order, since a
 * row number indexes both. OkClick checks the name and stores the result before it accepts.
 */
#include "libmain/print/gui/reportslistform.h"

#include "libmain/print/engine/waitcursor.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TReportsListForm::TReportsListForm(Mode mode, QWidget* parent) : QDialog(parent), mode_(mode)
{
    setObjectName(QStringLiteral("ReportsListForm"));
    setWindowTitle(mode == Open ? QStringLiteral("Открытие отчета") : QStringLiteral("Сохранение отчета"));
    auto* layout = new QGridLayout(this);
    auto* nameLabel = new QLabel(QStringLiteral("Имя отчета:"), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("EName"));
    nameLabel->setBuddy(name_);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ReportList"));
    auto* folderLabel = new QLabel(QStringLiteral("Папки:"), this);
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("EFolder"));
    folder_->setReadOnly(true);
    auto* folderButton = new QPushButton(QStringLiteral("..."), this);
    folderButton->setObjectName(QStringLiteral("BtnFolder"));
    // Without auto-default, Enter goes to the default OK button even when this button has the
    // focus.
    folderButton->setAutoDefault(false);
    ok_ = new QPushButton(QStringLiteral("ОК"), this);
    ok_->setObjectName(QStringLiteral("BtnOk"));
    ok_->setDefault(true);
    delete_ = new QPushButton(QStringLiteral("Удалить"), this);
    delete_->setObjectName(QStringLiteral("BtnDelete"));
    delete_->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    cancel->setAutoDefault(false);

    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(name_, 1, 0);
    layout->addWidget(list_, 2, 0, 3, 1);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_);
    folderRow->addWidget(folderButton);
    layout->addWidget(folderLabel, 5, 0);
    layout->addLayout(folderRow, 6, 0);
    layout->addWidget(ok_, 1, 1);
    layout->addWidget(delete_, 2, 1);
    layout->addWidget(cancel, 3, 1);
    layout->setRowStretch(4, 1);
    resize(440, 340);

    connect(ok_, &QPushButton::clicked, this, &TReportsListForm::OkClick);
    connect(delete_, &QPushButton::clicked, this, &TReportsListForm::DeleteClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(folderButton, &QPushButton::clicked, this, &TReportsListForm::FolderClick);
    connect(list_, &QListWidget::currentRowChanged, this, &TReportsListForm::UpdateDelete);
    // A double click copies the caption in both modes but does not accept; the user still confirms
    // with OK.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        name_->setText(item->text());
        name_->setFocus();
    });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // When saving, a single click keeps the typed name, so a row can be selected for deletion
        // without losing it.
        if (mode_ == Open)
            name_->setText(item->text());
        UpdateDelete();
    });

    TWaitCursor wait;
    // The folder must be settled before FillReportList reads it: first the initial one if none is
    // set, then the current directory if that one does not exist.
    if (SavedReportsDir().isEmpty())
        InitSavedReportsDir();
    if (!QDir(SavedReportsDir()).exists())
        SetSavedReportsDir(QDir::currentPath());
    FillReportList();
}

void TReportsListForm::FillReportList()
{
    folder_->setText(QDir::toNativeSeparators(SavedReportsDir()));
    reports_ = ListSavedReports(SavedReportsDir());
    list_->clear();
    for (const TSavedReport& report : reports_)
        list_->addItem(report.Caption);
    UpdateDelete();
}

void TReportsListForm::UpdateDelete()
{
    // The current row is -1 when nothing is selected, also in a list that has rows.
    delete_->setEnabled(list_->count() > 0 && list_->currentRow() >= 0);
}

void TReportsListForm::FolderClick()
{
    const QString folder = Dialogs().ChooseFolder(QStringLiteral("Папки:"), SavedReportsDir());
    // An empty answer means no folder was chosen; the folder and the list stay as they are.
    if (folder.isEmpty())
        return;
    SetSavedReportsDir(folder);
    FillReportList();
}

void TReportsListForm::DeleteClick()
{
    const int row = list_->currentRow();
    if (row < 0 || row >= reports_.size())
        return;
    // A copy, because the caption and number are needed while the entry itself is removed from
    // reports_ further down.
    const TSavedReport report = reports_[row];
    if (Dialogs().MessageDlg(QStringLiteral("Удалить отчет \"") + report.Caption + QStringLiteral("\"?"),
                             TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Удаление отчета"))
        != mrYes)
        return;
    // Every file name that comes back is reported in a message of its own.
    for (const QString& file : DeleteReportFiles(SavedReportsDir(), report.Number))
        ShowError(QStringLiteral("Не могу удалить файл ") + file);
    reports_.removeAt(row);
    // takeItem hands the item over to the caller, so it is deleted here. The same row leaves
    // reports_ and list_, which keeps their indexes in step.
    delete list_->takeItem(row);
    // Selects the row that moved up, or the new last one: deleting row 2 of 3 selects row 1, and
    // deleting the only row gives -1, no selection.
    list_->setCurrentRow(std::min<int>(row, list_->count() - 1));
    UpdateDelete();
}

void TReportsListForm::OkClick()
{
    QString name = name_->text();
    // Only trailing blanks are cut, leading ones stay; a name of nothing but blanks becomes empty
    // and is refused below.
    while (!name.isEmpty() && name.back().isSpace())
        name.chop(1);
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("Введите название отчета!"));
        name_->setFocus();
        return;
    }
    const TReportMatch match = MatchReportName(reports_, name);
    // Opening needs a name that matches a listed report; the dialog stays open for another try.
    if (mode_ == Open && !match.Exists) {
        ShowMessage(QStringLiteral("Введите название отчета!"));
        name_->setFocus();
        return;
    }
    // Any answer but Yes returns to the dialog with the name still in the field.
    if (mode_ == Save && match.Exists
        && Dialogs().MessageDlg(QStringLiteral("Отчет с таким названием существует. Заменить его?"),
                                TMsgDlgType::Confirmation, mbYes | mbNo, windowTitle())
               != mrYes)
        return;
    // The results are set before accept ends the dialog, so they are ready once it closes. The
    // number comes from the match in both modes, and replace_ is true only when an existing report
    // is saved over.
    number_ = match.Number;
    replace_ = mode_ == Save && match.Exists;
    chosenName_ = name;
    accept();
}
