#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

#include <QList>

class QMenu;
class QTabWidget;
class TFldComboBox;
class TFltSelect;
class TLwFldRefLookup;

// The legal entities' list: the requisites the table keeps as columns and
// filters, the district joined by code, the "Утилиты" menu; imported rows
// (OldCode not 0) are drawn green; a new row or a copy starts unregistered
// and not imported.
class TGridFirm : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridFirm(QWidget* parent = nullptr);

    QMenu* NUtils() const { return nUtils_; }
    bool HasRgnCode = false;
    bool HasOldCode = false;

    void SetRef(TCustomRef* book) override;
    TTableRec* GetListRecord() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetSelectSql() override;
    void DoSelectGroup(QStringList& sql) override;
    void CheckEmptyFilter() override;
    QString GetWhere() override;
    void BeforeOperation(int& code, QVariant& key) override;
    void AfterCard(bool result, int code) override;
    void UpdateMenus() override;
    // Green for an imported row; invalid otherwise.
    QColor RowTextColor(int row) const;

    // The codes of the marked rows in the order they were marked, or of the
    // current row when none is marked.
    QList<int> MarkedCodes() const;
    // "Сведение справочника": the consolidation window over the chosen firms.
    void MergeSelected();
    // "Замена банка": the bank replacement of the chosen firms.
    void ChangeBank();
    // "Проверка на используемость": where the chosen firms are referenced
    // and how often.
    void CheckUsage();
    // "Очистка неиспользуемых": the chosen firms that nothing references, in
    // a second list in clean-up mode.
    void CleanupUnused();
    // "Очистка выбранных" (clean-up mode): removes the chosen firms for good
    // where nothing references them still.
    void CleanupSelected();
    // "Переброска в физ.лица": the chosen firms become individuals where
    // every reference may point to an individual.
    void TransferToIndividuals();
    // The clean-up list: only the firms of codes, with "Очистка выбранных"
    // in place of the check and the search for unused firms.
    void SetCleanupMode(const QList<int>& codes);
    bool CleanupMode() const { return cleanupMode_; }

protected:
    // Reads the list again after a utility changed firms, on the row that
    // was current.
    void RefreshAfterUtility();

private:
    bool Has(const QString& column) const;
    bool linkTables_ = false;
    bool cleanupMode_ = false;
    QList<int> cleanupCodes_;
    QMenu* nUtils_;
    std::unique_ptr<TTableRec> listRec_;
    TFltSelect* fltBank_ = nullptr;
};

// The card of a legal entity. Only the controls of the columns the table
// has are shown; a private person (kind 2) has no taxpayer numbers and no
// bank requisites; the BIK finds the bank in the bank book and offers its
// name and correspondent account; the address takes names from the address
// books by the right mouse button.
class TFormFrm : public TFormRef {
    Q_OBJECT

public:
    explicit TFormFrm(QWidget* parent = nullptr);

    QTabWidget* Pages() const { return pages_; }
    TFldComboBox* EKind() const { return eKind_; }
    QWidget* PRecv() const { return pRecv_; }

    void SetupControls() override;
    void BindControls() override;
    bool InsertRec(TTableRec* rec) override;
    // Shows or hides the taxpayer numbers and the bank panel by the kind.
    void UpdateKindControls();
    // The bank of the BIK typed: its name and correspondent account replace
    // the firm's after the user agrees where the firm has its own.
    void FindBankByMfo();
    // The bank chosen in the bank book gives name, BIK and correspondent
    // account.
    void ChooseBank();

private:
    struct Control {
        QWidget* label;
        QWidget* editor;
        QString column;
    };
    TRefFieldEdit* AddEdit(QWidget* parent, int row, int column, const char* name, const QString& caption,
                           const QString& field);
    TLwFldRefLookup* AddLookup(QWidget* parent, int row, const char* name, const QString& caption,
                               const QString& field);
    void BindLookups();
    bool HasColumn(const QString& column) const;
    // The bank requisites of the firm chosen on "Через кого", shown read-only.
    void ShowCorFirmRequisites();

    QList<Control> controls_;
    QList<TLwFldRefLookup*> lookups_;
    QTabWidget* pages_;
    QWidget* pCor_;
    QWidget* pRecv_;
    TFldComboBox* eKind_;
    QWidget* lKind_;
    TRefFieldEdit* eAddress_;
    TRefFieldEdit* eMFO_;
    TRefFieldEdit* eNameBank_;
    TLwFldRefLookup* eCorFirm_;
    QList<QPair<QString, QLineEdit*>> corRequisites_;
    QString shownMfo_;
};

// ",<alias>.City,…": the firm columns a list of firms selects besides the
// book's own, each where the table has it (the address and treasury body
// only withAddress), the district's name as RgnName with RgnCode.
QString FirmSelectColumns(const TCustomRef& book, bool withAddress);

void RegisterFirmWindows();
