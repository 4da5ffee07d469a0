#pragma once

#include "libmain/print/savedreports.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The list of saved reports of the saved-reports folder, to open one or to
// name one being saved ("Открытие отчета" / "Сохранение отчета"). "ОК"
// takes the typed name: in open mode the report of that name; in save mode
// that report after "Заменить его?", or a new number (the largest listed
// + 1). Names compare trimmed, with regard to case. "Удалить" deletes the
// selected report's files after a question. Another folder ("Папки:")
// becomes the saved-reports folder.
//
// Component names: EName, ReportList, BtnOk, BtnDelete, BtnCancel,
// EFolder, BtnFolder.
class TReportsListForm : public QDialog {
    Q_OBJECT

public:
    enum Mode { Open, Save };
    explicit TReportsListForm(Mode mode, QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return name_; }
    QListWidget* List() const { return list_; }
    // After "ОК": the report's number, its name and, in save mode, whether
    // it replaces the report of that name.
    int Number() const { return number_; }
    QString Name() const { return chosenName_; }
    bool Replace() const { return replace_; }

    void FillReportList();

private:
    void OkClick();
    void DeleteClick();
    void FolderClick();
    void UpdateDelete();

    Mode mode_;
    QLineEdit* name_;
    QListWidget* list_;
    QLineEdit* folder_;
    QPushButton* ok_;
    QPushButton* delete_;
    QList<TSavedReport> reports_;
    int number_ = -1;
    QString chosenName_;
    bool replace_ = false;
};
