#pragma once

#include "libmain/forms/childformavto.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TCustomXLLstForm;
class TFldCheckBox;
class TFldEdit;
class TFormXLFlt;
class TFormXLParam;
class TFormXLPoint;
class TFormXLQuery;
class TXLHdrRec;
class TXLObject;

// "Отчет": the card of one spreadsheet report. The header's fields, the
// scripts before and after it, its template and icon; on the pages its data
// sources, filter fields, parameters, entry points and the users who may run
// it. OK writes all of it in one transaction: the header, its scripts,
// template and icon, the definition, the entry points of this workstation
// and the access rows, or nothing when any of them fails. The card holds
// the report's document lock while it edits, so a second user is told who
// edits it and may only look.
class TFormXLBuild : public TChildFormAvto {
    Q_OBJECT
public:
    // object: the definition the pages edit (one of the card's own, on the
    // current database, when nullptr); it is loaded with the card's report
    // when the card shows.
    explicit TFormXLBuild(QWidget* parent = nullptr, TXLObject* object = nullptr);
    ~TFormXLBuild() override;

    TXLObject& Object() const { return *object_; }
    // The card edits a copy of the record it is given.
    void SetRec(TTableRec* rec) override;
    TTableRec* GetRec() const override;
    void BindControls() override;
    void ApplyModeToControls() override;
    bool CheckAll() override;
    bool CanSave() override;
    bool ApplyRec(int state, TTableRec* rec) override;

    QTabWidget* Pages() const { return pages_; }
    // The page's window, made when the page is first shown.
    TFormXLQuery* QueryPage();
    TFormXLFlt* FilterPage();
    TFormXLParam* ParamPage();
    TFormXLPoint* PointPage();
    QTreeWidget* AccessGrid() const { return grid_; }
    QLineEdit* eQueryBefore() const { return eQueryBefore_; }
    QLineEdit* eQueryAfter() const { return eQueryAfter_; }
    QLabel* lUserComm() const { return lUserComm_; }

    QStringList QueryBefore;
    QStringList QueryAfter;
    // The extra condition of the whole filter (the header's FixFltWhere).
    QString FixFltWhere;

    void eQueryBeforeButtonClick();
    void eQueryAfterButtonClick();
    void BtnBrowseClick();
    void BtnTemplateClick();
    void IcoImageClick();
    void BtnIcoClearClick();
    void BtnSetAllClick(bool on);

protected:
    void FormShow() override;

private:
    QWidget* PageForm(int index);
    void PageChanged(int index);
    void FillAccess();
    void ShowQueryText(QLineEdit* edit, const QStringList& lines);
    // The header's scripts, template, icon and access rows, inside the save's
    // transaction.
    void WriteExtras(int key);
    void WriteAccess(int key, bool remove);
    bool HasColumn(const QString& name) const;

    std::unique_ptr<TXLObject> ownObject_;
    TXLObject* object_;
    std::unique_ptr<TXLHdrRec> copy_;
    QString lastDir_;
    QByteArray template_;
    bool templateChanged_ = false;
    // The template opened in the desktop's program and when it was written.
    QString editedPath_;
    QDateTime editedAt_;
    QByteArray picture_;
    bool pictureChanged_ = false;
    bool accessFilled_ = false;
    // The report an added copy was made from.
    int sourceKey_ = 0;

    TFldEdit* eName_;
    TFldEdit* eActiveSheet_;
    TFldEdit* eMacroBefore_;
    TFldEdit* eMacroAfter_;
    TFldEdit* eComm_;
    TFldEdit* eVersion_;
    QLabel* lVersion_;
    TFldCheckBox* eCSVMode_;
    QLineEdit* eQueryBefore_;
    QLineEdit* eQueryAfter_;
    QPushButton* btnBrowse_;
    QPushButton* btnTemplate_;
    QToolButton* icoImage_;
    QToolButton* btnIcoClear_;
    QLabel* lIcon_;
    QLabel* lUserComm_;
    QTabWidget* pages_;
    QTreeWidget* grid_;
    TCustomXLLstForm* forms_[4] = {};
};

// Opens the card of the report key in the mode (listoperations.h: 1 add,
// 2 change, 3 delete, 4 view, 8 add as a copy) modally; true when it saved.
// The key of an added report comes back in key.
bool EditXLReportDefinition(QWidget* parent, int& key, int mode);
// Makes this card the one the list "Excel отчеты" adds, changes and shows
// definitions in (the programs install it at start).
void InstallXLReportEditor();
