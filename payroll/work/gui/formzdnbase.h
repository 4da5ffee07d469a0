#pragma once

#include "libmain/forms/childformavto.h"
#include "platform/datetime.h"

#include <QList>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTabWidget;
class TDocsEventer;
class TLwEditCustom;
class TLwFldSqlLookup;
class TTableRec;

// Shows the employee's personnel number in the edit and the name in the
// label (the label is cleared when there is no card); the key as found.
void ShowEmpControls(int keyEmp, QLineEdit* tabNum, QLabel* fio);

// A row of the form: an editor of the code and, beside it, the label that
// names what the code stands for (the task and result cards' "Код Н/У" and
// "Работник").
void AddCodeNameRow(QFormLayout* form, QWidget* parent, const QString& caption, const char* editName, QLineEdit*& edit,
                    const char* labelName, QLabel*& label);

// An editor of a task field: its caption, object name and field.
struct TZdnEditDef {
    const char16_t* Caption;
    const char* Name;
    const char* Field;
};

// What the task card and the transfer task card share: the code, employee
// and calculation at the top with their names beside them, the pages
// "Параметры" and "Характеристики", the footer with the last change, and the
// saving rules. A card writes its task only on save (nothing is inserted in
// advance); a change is stamped only when a column other than the key and
// the stamp differs from the task as the card received it.
class TFormZdnBase : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormZdnBase(QWidget* parent = nullptr);
    ~TFormZdnBase() override;

    QLineEdit* ENuCode() const { return eNuCode_; }
    QLineEdit* EEmpCode() const { return eEmpCode_; }
    QComboBox* EClc() const { return eClc_; }
    QLabel* LUser() const { return lUser_; }
    // The mark of a sum given by hand, its sum and the virtual-task box.
    QCheckBox* ECalced() const { return eCalced_; }
    QLineEdit* ECSum() const { return eCSum_; }
    QCheckBox* EVirtual() const { return eVirtual_; }
    QTabWidget* Pages() const { return pages_; }
    // The task is of an employee whose card is not written yet (an order
    // being entered): no employee is asked or checked.
    bool NewEmployee = false;
    // The document field of the card (on the characteristics page) and the
    // label showing the document's date and comment.
    TLwFldSqlLookup* EOrdCode() const { return eOrdCode_; }
    QLabel* LOrdName() const { return lOrdName_; }

    void SetRec(TTableRec* rec) override;
    void BindControls() override;
    void ApplyModeToControls() override;
    bool CheckAll() override;
    bool ApplyRec(int state, TTableRec* rec) override;

protected:
    bool InEditMode() const;
    QWidget* ParamsPage() const { return paramsPage_; }
    QFormLayout* ParamsForm() const { return paramsForm_; }
    QFormLayout* CharsForm() const { return charsForm_; }
    QLineEdit* AddEdit(QFormLayout* form, const QString& caption, const char* name, const char* field);
    void AddEdits(QFormLayout* form, std::initializer_list<TZdnEditDef> defs);
    // An editor of a field that holds a code of a numbered book: the clerk
    // types the entry's shifr (or picks it from the book) and the code is
    // stored; without the book at hand the code itself is typed.
    TLwEditCustom* AddBookEdit(QFormLayout* form, const QString& caption, const char* name, const char* field,
                               int book);
    QLineEdit* AddDateEdit(QFormLayout* form, const QString& caption, const char* name, const char* field);
    QDateEdit* AddMonthEdit(QFormLayout* form, const QString& caption, const char* name);
    // The mark (Calced) and the sum (cSum) it enables.
    void AddManualSum(const QString& markCaption, const QString& sumCaption);
    // "Виртуальное": shows ZdPrz bit 8, never changed by the user.
    void AddVirtualBox();
    QCheckBox* AddCheck(const QString& caption, const char* name);
    // The document field on the characteristics page, bound to OrdCode and
    // served by the eventer (which it owns).
    void AddDocField(const QString& caption, TDocsEventer* eventer);
    // A number typed into the document field becomes its document; false
    // after the refusal of a number that names none.
    bool ReadDocField();
    // The code's type, name, format and flags as the codes table gives them.
    int NuType() const { return nuType_; }
    int NuFlags() const { return nuFlags_; }
    int ZdFmt() const { return zdFmt_; }
    // Reads the editors into the record; false at the first refusal (said).
    virtual bool ReadControls();
    // The calculation must be chosen.
    virtual bool CalcRequired() const = 0;
    // Whether the control shows a field that may be changed in the mode.
    void EnableIfEdit(QWidget* control, bool extra = true);
    TDateTime EditDate(QLineEdit* edit) const;
    void SetEditDate(QLineEdit* edit, TDateTime date);
    void ShowCode();
    void ShowEmp();
    void FillCalcChoice();
    TTableRec& Rec() const;
    bool Refuse(QWidget* control, const QString& message);

private:
    QTabWidget* pages_ = nullptr;
    QWidget* paramsPage_ = nullptr;
    QFormLayout* paramsForm_ = nullptr;
    QFormLayout* charsForm_ = nullptr;
    QLineEdit* eNuCode_ = nullptr;
    QLabel* lNuName_ = nullptr;
    QLineEdit* eEmpCode_ = nullptr;
    QLabel* lFio_ = nullptr;
    QComboBox* eClc_ = nullptr;
    QLabel* lUser_ = nullptr;
    QCheckBox* eCalced_ = nullptr;
    QLineEdit* eCSum_ = nullptr;
    QCheckBox* eVirtual_ = nullptr;
    TLwFldSqlLookup* eOrdCode_ = nullptr;
    QLabel* lOrdName_ = nullptr;
    // Editors bound to a field by name, read by ReadControls.
    QList<QLineEdit*> fieldEdits_;
    QList<TLwEditCustom*> bookEdits_;
    QDateEdit* eRepMY_ = nullptr;
    std::unique_ptr<TTableRec> received_;
    QList<int> closedCalcs_;
    int nuType_ = 0;
    int nuFlags_ = 0;
    int zdFmt_ = 0;
    int empKey_ = 0;
};
