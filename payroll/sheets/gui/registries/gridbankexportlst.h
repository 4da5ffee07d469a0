#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"
#include "payroll/sheets/registries/bankregistry.h"

class QLabel;
class QListWidget;
class QLineEdit;
class TDateEdit;
class TLwEditCustom;

// The lines of one registry (its master record, key Id), the page
// "Работники" of the registry card: by hand, "Из ведомости" (open sheets
// taken in and closed), "Добавить списком" (from results) and, in link
// mode, "Объединить повторяющиеся". Lines taken from sheets are not
// changed one by one; deleting one gives its sheets back whole.
class TGridBankExportLst : public TGridTools {
    Q_OBJECT

public:
    explicit TGridBankExportLst(QWidget* parent = nullptr);

    int RegistryId() const;
    // The registry's own state: open and editable in the card.
    bool CanChangeLines() const;

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    QDialog* CreateCardForm(int code) override;
    bool RunCard(int code, QDialog* card) override;
    void BeforeOperation(int& code, QVariant& key) override;
    bool DoOperation(int code, QVariant& key) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;

    void ImportFromSheets();
    void AddFromResultsAsked();
    void MergeLines();
    void PrintRegistry();

signals:
    // The lines changed (the card shows the new total).
    void linesChanged();

private:
    bool CurrentFromSheets() const;
    void Changed();

    TRegistryContext context_;
    QAction* btnFromVed_ = nullptr;
};

// "Строка в реестре": the employee and the sum of a line entered by hand,
// and the employee's account where employees carry one.
class TFormBankExportLst : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormBankExportLst(QWidget* parent = nullptr);

    QString GetBaseCaption() const override { return QStringLiteral("Строка в реестре"); }
    void BindControls() override;

private:
    void ShowAccount();

    TLwEditCustom* eEmpCode_ = nullptr;
    QLabel* lAccount_ = nullptr;
    QLabel* eAccount_ = nullptr;
};

// The open payment sheets of the place a registry may take, to be marked
// ("Выбор ведомостей"); a registry with a budget offers only sheets of that
// budget.
class TBankSheetChooser : public QDialog {
    Q_OBJECT

public:
    TBankSheetChooser(int place, int budget, QWidget* parent = nullptr);
    QListWidget* List() const { return list_; }
    // The marked sheets, or the current one when none is marked.
    QList<int> Chosen() const;

private:
    QListWidget* list_;
};

// "Определяем параметры списка": the month ("Отчетный период") and the
// code ("Коды НУ") whose results are added.
class TBankListParams : public QDialog {
    Q_OBJECT

public:
    explicit TBankListParams(QWidget* parent = nullptr);
    TDateEdit* EMonth() const { return eMonth_; }
    QLineEdit* ECode() const { return eCode_; }
    TDateTime Month() const;
    int Code() const;

private:
    void Confirm();

    TDateEdit* eMonth_;
    QLineEdit* eCode_;
};
