#pragma once

#include "davoruz/certs/certlines.h"
#include "libmain/forms/editform.h"

#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QTableWidget;
class QToolBar;

namespace davoruz {

// The line sections of the certificate editor: 3 (incomes by month), 4
// (standard and property deductions) and 6 (tax transferred to the budget).
enum class TCertSection { Incomes = 3, Deductions = 4, TaxPaid = 6 };

// A section's lines as the editor holds them (not yet saved): "Добавить",
// "Изменить" and "Удалить" open the line's card or remove the current
// line; section 3 has "Утилиты" / "Объединить с отрицательным" over the
// marked lines (Ctrl+click marks). Every change is announced by posted, so
// the editor recomputes its totals.
class TGridIncDocLst : public QWidget {
    Q_OBJECT

public:
    TGridIncDocLst(TCertSection section, TCertLines* lines, QWidget* parent = nullptr);

    QTableWidget* Grid() const { return grid_; }
    QToolBar* ButtonBar() const { return bar_; }
    QAction* Button(const QString& name) const;
    QAction* MergeItem() const { return merge_; }
    void SetReadOnly(bool on);
    // The enterprise's OKTMO and budget code given to a new tax line.
    QString DefaultOkato;
    QString DefaultCbc;

    void Fill();
    void AddLine();
    void ChangeLine();
    void DeleteLine();
    void MergeMarked();

signals:
    void posted();

private:
    // Index into the lines of the grid's row; -1 for none.
    int LineOfRow(int row) const;
    void ShowLine(int line);
    bool RunCard(int line, bool adding);

    TCertSection section_;
    TCertLines* lines_;
    QTableWidget* grid_;
    QToolBar* bar_;
    QAction* merge_ = nullptr;
    QList<int> order_;
    bool readOnly_ = false;
};

// The card of one line ("Доходы, облагаемые по ставке 13%", "4. Стандартные
// и имуществе налоговые вычеты", "6. Сведения о перечислении налога в
// бюджет"): "Выполнить" takes the typed values into the line, refusing a sum
// that is no number or a missing code.
class TFormIncDocLst : public TEditForm {
    Q_OBJECT

public:
    TFormIncDocLst(TCertSection section, QWidget* parent = nullptr);

    void SetLine(const TCertLine& line);
    void SetTaxLine(const TCertTaxLine& line);
    const TCertLine& Line() const { return line_; }
    const TCertTaxLine& TaxLine() const { return taxLine_; }

    QComboBox* EMonth() const { return eMonth_; }
    QComboBox* EIncCode() const { return eIncCode_; }
    QComboBox* EDedCode() const { return eDedCode_; }
    QLineEdit* ELstSum() const { return eLstSum_; }
    QLineEdit* EDedSum() const { return eDedSum_; }

protected:
    void BtnOkClick() override;

private:
    void IncomeChanged();
    static void FillChoices(QComboBox* box, const QList<TCertChoice>& choices, bool withNone);
    bool TakeSum(QLineEdit* edit, Currency& sum);

    TCertSection section_;
    TCertLine line_;
    TCertTaxLine taxLine_;
    QList<TCertChoice> deductions_;
    QComboBox* eMonth_ = nullptr;
    QComboBox* eIncCode_ = nullptr;
    QComboBox* eDedCode_ = nullptr;
    QLineEdit* eLstSum_ = nullptr;
    QLineEdit* eDedSum_ = nullptr;
    QLineEdit* eOkato_ = nullptr;
    QLineEdit* eCbc_ = nullptr;
};

// An amount as accountants read it: "1 234 567,89", a blank for zero.
QString CertMoneyText(Currency sum);

} // namespace davoruz
