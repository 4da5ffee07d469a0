#pragma once

#include "libmain/comp/lwcontroleventer.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

class TFltBoolean;

// The employees' list: besides the name and table number the address,
// document, subdivision and phone where the table keeps them. In the list
// of materially responsible persons the flag field starts as the user last
// confirmed it in the filter window, and a person added there is flagged.
// Where the table tells own employees from outside persons, each row may be
// changed or deleted by the rights of its kind.
class TGridEmpRef : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridEmpRef(QWidget* parent = nullptr);

    bool HasSbdCode = false;
    bool HasSubDiv = false;
    TFltBoolean* FlgRspField() const { return fltFlgRsp_; }

    void SetRef(TCustomRef* book) override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetSelectSql() override;
    void DoSelectGroup(QStringList& sql) override;
    void CheckEmptyFilter() override;
    void BeforeOperation(int& code, QVariant& key) override;
    void ApplyBookRights() override;
    bool ShowSettings(int page) override;

protected:
    void ActionStateChanging(QAction* action, bool& enabled) override;

private:
    bool IsMolBook() const;
    // The rights on own employees, and on the kind of the current row.
    TActionSet OwnActions() const;
    TActionSet RowActions() const;
    TFltBoolean* fltFlgRsp_ = nullptr;
};

// The employee card: one name editor "Ф.И.О." where the table keeps the
// name in one column, else family, first name and patronymic; address,
// document, phone, subdivision and the responsible-person flag where the
// table has them.
class TFormEmp : public TFormRef {
    Q_OBJECT

public:
    explicit TFormEmp(QWidget* parent = nullptr);

    TRefFieldEdit* EName1() const { return eName1_; }
    TRefFieldEdit* EName2() const { return eName2_; }
    QWidget* PAddress() const { return pAddress_; }
    class QCheckBox* EFlgRsp() const { return eFlgRsp_; }
    class TLwFldRefLookup* ESbdCode() const { return eSbdCode_; }

    void SetupControls() override;
    bool CanSave() override;

private:
    TRefFieldEdit* eName1_;
    TRefFieldEdit* eName2_;
    QWidget* pAddress_;
    TRefFieldEdit* eAddress_;
    TRefFieldEdit* ePassport_;
    TRefFieldEdit* ePhone_;
    class QCheckBox* eFlgRsp_;
    QWidget* pSbd_;
    class TLwFldRefLookup* eSbdCode_;
    // The outside organisation a person belongs to; kept hidden, as the
    // person's kind is set by the list's rights, not on the card.
    QWidget* pWhoseType_;
    class TLwFldRefLookup* eOwnCode_;
};

// Employee look-ups: by table number from the left, or anywhere in the
// name; a МОЛ look-up offers only responsible persons.
class TLwFldEmpEventer : public TLwFldRefEventer {
    Q_OBJECT
public:
    explicit TLwFldEmpEventer(QObject* owner = nullptr);
    void Sql(const QString& part, QString& text) override;
};

void RegisterEmpWindows();
