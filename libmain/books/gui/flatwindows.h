#pragma once

#include "libmain/forms/gridtools.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

class QMenu;
class QTabWidget;
class TLwFldRefLookup;

// The individuals' list: besides the name and cipher the district,
// address, document, phone, personal account and key where the table
// keeps them, with a filter field for each. "Утилиты" offers the
// consolidation of duplicate persons where the database keeps the
// dependency and audit tables.
class TGridFlat : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridFlat(QWidget* parent = nullptr);

    QMenu* NUtils() const { return nUtils_; }
    // "Сведение справочника": the consolidation window over the marked
    // persons (the current one when none is marked).
    void MergeSelected();
    void UpdateMenus() override;

    void SetRef(TCustomRef* book) override;
    TTableRec* GetListRecord() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetSelectSql() override;
    void DoSelectGroup(QStringList& sql) override;
    void CheckEmptyFilter() override;

private:
    bool Has(const QString& column) const;
    bool hasRgnCode_ = false;
    bool linkTables_ = false;
    QMenu* nUtils_;
    std::unique_ptr<TTableRec> listRec_;
};

// The history of one person's changes, newest last: what the person's
// row held before each change, who changed it and when.
class TGridFlatHistory : public TGridTools {
    Q_OBJECT

public:
    explicit TGridFlatHistory(QWidget* parent = nullptr);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
};

// The card of a person: the name in one editor "Ф.И.О." or in family,
// first name and patronymic; on "Главная" address, document, district,
// personal account, key, phone and the payments-system identifier, each
// where the table has it; "История" where the history table exists. A
// person saved unchanged is not written.
class TFormFlat : public TFormRef {
    Q_OBJECT

public:
    explicit TFormFlat(QWidget* parent = nullptr);
    ~TFormFlat() override;

    TRefFieldEdit* EName1() const { return eName1_; }
    TRefFieldEdit* EName2() const { return eName2_; }
    QTabWidget* Pages() const { return pages_; }
    bool HasHistory() const { return hasHistory_; }

    void SetRef(TCustomRef* book) override;
    void SetupControls() override;
    bool ApplyRec(int state, TTableRec* rec) override;
    void SetRec(TTableRec* rec) override;

    TPageFormClass PageFormClass(int index) const override;
    QString PageKeyField(int index) const override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;

private:
    QWidget* AddPanel(QWidget* parent, const char* name);
    bool SameAsSaved(const TTableRec& rec) const;

    TRefFieldEdit* eName1_;
    TRefFieldEdit* eName2_;
    QTabWidget* pages_;
    QWidget* pAddress_;
    TRefFieldEdit* eAddress_;
    QWidget* pOther_;
    TRefFieldEdit* ePassport_;
    QWidget* pRgnCode_;
    TLwFldRefLookup* eRgnCode_;
    QWidget* pAccount_;
    TRefFieldEdit* eAccount_;
    TRefFieldEdit* eKeyCnt_;
    QWidget* pPhone_;
    TRefFieldEdit* ePhone_;
    QWidget* pGisGmp_;
    TRefFieldEdit* eGisGmpInn_;
    bool hasHistory_ = false;
    // The person as the card opened it: an unchanged person is not saved.
    std::unique_ptr<TTableRec> saved_;
};

void RegisterFlatWindows();
