#pragma once

#include "libmain/forms/gridprint.h"
#include "libmain/memtable/mtable.h"
#include "payroll/sheets/postaltransfers.h"
#include "payroll/sheets/transferlists.h"

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class TFltField;
class TFltNuCode;
class TFltPeriodSimple;
class TFltSelect;
class TLwEditCustom;
class TRepMenuItem;
class TZpResFilter;

// The positions of a list as the window shows them: a grid write does not
// change the row but hands the typed text to the window, which writes the
// correction into the work table and reads the list again.
class TVedomLstRows : public TMTable {
public:
    std::function<void(int row, int field, const QVariant& typed)> OnWrite;
    void SetRowValue(int row, int field, const QVariant& value) override
    {
        if (OnWrite)
            OnWrite(row, field, value);
    }
};

// The window of one saved transfer list, opened modally by the statements
// list in the mode of its operation (1 add, 2 change, 3 delete): a new list
// is generated from the results under the filter, a saved one loaded. The
// clerk corrects amounts in the correction rows ("Поправочние значения");
// every correction saves the list at once and turns a new list into a
// changed one, after which only "Выбрать" leaves the window. "Выбрать"
// saves the list with the header's edits, or deletes it whole in mode 3,
// each as one transaction.
class TGridVedomLst : public TGridPrint {
    Q_OBJECT

public:
    TGridVedomLst(TTransferKind kind, QWidget* parent = nullptr);
    ~TGridVedomLst() override;

    TTransferKind Kind() const { return kind_; }
    int Mode() const { return mode_; }
    void SetListMode(int mode);
    void SetListModified(bool on);
    bool ListModified() const { return modified_; }
    // The list was saved at least once (a correction or the confirmation).
    bool Saved() const { return saved_; }
    bool Confirmed() const { return confirmed_; }
    int HeaderId() const;

    QComboBox* ETypeSum() const { return eTypeSum_; }
    QLineEdit* EComm() const { return eComm_; }
    TLwEditCustom* ENumVed() const { return eNumVed_; }
    TLwEditCustom* EName() const { return eName_; }
    QLabel* LTitle() const { return lTitle_; }
    TFltPeriodSimple* FltRepMY() const;
    TFltNuCode* FltCodes() const { return fltCodes_; }

    void SetMasterRecord(TTableRec* rec) override;
    void SetDataSetActive(bool active) override;
    void GetColumnDefs(QStringList& lines) override;
    void DoExtraEvent() override;
    int GetDblClickAction() const override { return kOpNone; }
    bool UseButtonPanel() const override { return true; }
    void UpdateCaption() override;
    void BeforePrint() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    void reject() override;

protected:
    virtual void GenerateList();
    virtual void LoadList();
    virtual void SaveList();
    // The list's SELECT over the work table (alias Tmp).
    virtual QStringList ListSql(const QString& sumCondition) const = 0;
    // The title of the kind, in captions and prints.
    QString Title() const;
    // "Месяц : …", "Бюджет : …", "Расчет : …" of the fields that are on.
    QStringList FilterCaptionLines() const;
    // The settings key of the comment of this kind.
    virtual QString CommentKey() const = 0;
    // The code field shows the codes stored under the entry of the list
    // "Отч_ПеречАлим"; a filter confirmed with other codes stores them.
    void BindStoredCodes(TFltNuCode* field, const QString& entry);
    bool AskFilter() override;

    TZpResFilter* fltRes_ = nullptr;
    TFltNuCode* fltCodes_ = nullptr;  // the transferred codes
    TFltNuCode* fltSbor_ = nullptr;   // the postal fee, by post only
    TFltSelect* fltPayRec_ = nullptr; // the recipients, by post only

private:
    void CellWritten(int row, int field, const QVariant& typed);
    void ApplyEditability();
    bool CanEditCell() const;
    TStatementHeaderEdit HeaderEdit() const;
    void StoreComment();

    TTransferKind kind_;
    int mode_ = 0;
    bool modified_ = false;
    bool generated_ = false;
    bool saved_ = false;
    bool confirmed_ = false;
    QStringList editable_;
    QList<std::pair<TFltNuCode*, QString>> storedCodes_;
    std::unique_ptr<TVedomLstRows> rows_;
    TLwEditCustom* eNumVed_ = nullptr;
    TLwEditCustom* eName_ = nullptr;
    TLwEditCustom* eCodeType_ = nullptr;
    QComboBox* eTypeSum_ = nullptr;
    QLineEdit* eComm_ = nullptr;
    QLabel* lTitle_ = nullptr;
};

// "Список по алиментам, перечисляемых на почту": recipients of kind 2.
class TGridAlimToPost : public TGridVedomLst {
    Q_OBJECT

public:
    explicit TGridAlimToPost(QWidget* parent = nullptr);

    // The marked rows (the current one marked when none is), in the order
    // they were marked, as the list shows them; the cursor stays.
    QList<TPerLstSource> MarkedPerLstRows();
    // The print items: "Почтовые переводы", "Почтовые переводы(ф.112эю)",
    // "Реестр", "Реестр 2014".
    TRepMenuItem* PostItem() const { return postItem_; }
    TRepMenuItem* PostNewItem() const { return postNewItem_; }
    TRepMenuItem* RegisterItem() const { return registerItem_; }
    TRepMenuItem* Register2014Item() const { return register2014Item_; }

protected:
    QStringList ListSql(const QString& sumCondition) const override;
    void GetColumnDefs(QStringList& lines) override;
    QString CommentKey() const override { return QStringLiteral("КомметарийПочты"); }

private:
    void RunPostItem(int what, int kind);

    TRepMenuItem* postItem_ = nullptr;
    TRepMenuItem* postNewItem_ = nullptr;
    TRepMenuItem* registerItem_ = nullptr;
    TRepMenuItem* register2014Item_ = nullptr;
};

// The bank list (kinds 1 and 3) and the cash list (kind 4), with the mark
// "ПЛ" of positions that have a payment order and the generation of orders.
class TGridAlimToBank : public TGridVedomLst {
    Q_OBJECT

public:
    TGridAlimToBank(TTransferKind kind, QWidget* parent = nullptr);

    // "Генерация платежных поручений" for the marked positions (the current
    // one when none is marked); true when orders were written.
    bool RunPlpGeneration();
    // The positions the orders are for, marks unset as they are taken.
    QList<TPaymentOrderRow> TakeMarkedRows();

protected:
    QStringList ListSql(const QString& sumCondition) const override;
    void GetColumnDefs(QStringList& lines) override;
    QString CommentKey() const override;
};
