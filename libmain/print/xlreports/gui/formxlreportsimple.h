#pragma once

#include "libmain/forms/childformavto.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QLineEdit;
class QPushButton;
class TXLObjectSimple;

// "Отчет" reduced to what a fixed-template report keeps: its name and
// comment (shown, not edited), the version, and the template chosen from a
// file ("Выбрать шаблон") or edited in the desktop's spreadsheet program
// ("Редактировать шаблон"; what the user saved there is taken on OK). OK
// writes the header row and its template in one transaction: adding a
// report that another user has added meanwhile, or saving one that another
// user has changed since it was opened, is refused with that user's name.
// Component names: EName, EComm, EVersion, BtnSelectTemplate,
// BtnEditTemplate, BtnOk, BtnCancel.
class TFormXLReportSimple : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormXLReportSimple(TXLObjectSimple& report, QWidget* parent = nullptr);

    // Mode 1 adds a template row, 2 changes the found one.
    void Open(int mode);
    bool CanSave() override;

    QLineEdit* EVersion() const { return eVersion_; }
    QPushButton* BtnSelectTemplate() const { return btnSelect_; }
    QPushButton* BtnEditTemplate() const { return btnEdit_; }
    const QByteArray& Template() const { return template_; }

    // The folder the template choice starts in (kept for the program's run).
    static QString& LastTemplateDir();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SelectTemplate();
    void EditTemplate();
    // What the user saved in the edited file since it was handed over.
    void TakeEditedFile();
    void Save();

    TXLObjectSimple& report_;
    QLineEdit* eName_;
    QLineEdit* eComm_;
    QLineEdit* eVersion_;
    QPushButton* btnSelect_;
    QPushButton* btnEdit_;
    QByteArray template_;
    bool templateChanged_ = false;
    QString seenStamp_;
    QString editPath_;
    QDateTime editStamp_;
};
