#pragma once

#include "libmain/forms/childformavto.h"
#include "platform/datetime.h"

#include <memory>

class QLabel;
class QMenu;
class QToolButton;
class TDateEdit;
class TFldsRec;
class TLwFldRefLookup;

// Modes the employee card adds to those of every card.
inline constexpr int kOpTransfer = 71;
inline constexpr int kOpReturn = 72;

// "Карточка работника": one employee card (ZpEmp) and, on its pages,
// what the payroll keeps about the employee. The attributes that transfers
// change (subdivision, category, group, payment system, calendar, place,
// hiring date) are edited freely only in the implementation stage or in a
// transfer (mode 71); otherwise only while still empty. In mode 71 OK
// writes the transfer, in mode 72 (a history row from the transfer list)
// it takes the transfer back; a delete is refused while tasks or this
// year's tax cards refer to the card.
class TEmpForm : public TChildFormAvto {
    Q_OBJECT

public:
    enum Page {
        PageRec,
        PageDef,
        PagePrz,
        PageZdn,
        PageRes,
        PageOtp,
        PageBol,
        PageAdd,
        PageClnd,
        PageSum,
        PageRee,
        PageTotal
    };
    // The windows of the pages that other parts of the workplace provide
    // (characteristics, tasks, results, absences, calendar, certificates,
    // registries). A page without a window stays hidden.
    static void RegisterPage(Page page, TPageFormClass formClass);

    explicit TEmpForm(QWidget* parent = nullptr);
    ~TEmpForm() override;

    // The month the period pages show, the owning list's calculation month
    // and the neighbour the list opens next (−1, 0, +1).
    TDateTime CardPeriod;
    TDateTime ListCalcMY;
    int NeighbourStep = 0;
    bool FromMoveList = false;
    bool ShowNeighbourButtons = false;

    QLabel* FioLine() const { return lFio_; }
    QToolButton* BtnFio() const { return btnFio_; }
    QToolButton* BtnCalc() const { return btnCalc_; }
    QToolButton* BtnOrder() const { return btnOrder_; }
    QMenu* CalcMenu() const { return calcMenu_; }
    TDateEdit* EDateMove() const { return eDateMove_; }
    int ChosenCalc() const { return chosenCalc_; }

    TActionSet AdjustModeSet(const TActionSet& set) const override;
    void SetRec(TTableRec* rec) override;
    QString GetModeCaption() const override;
    QString GetOkCaption() const override;
    QString GetBaseCaption() const override;
    void ApplyModeToControls() override;
    void BindControls() override;
    bool CanSave() override;
    bool CheckAll() override;
    int PageCount() const override { return PageTotal; }
    TPageFormClass PageFormClass(int index) const override;
    QString PageKeyField(int index) const override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;
    void SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode) override;
    bool FormCloseQuery() override;

    // A period page changed its month: the card shows that month from now
    // on, and the page's check box is remembered for every card.
    void PagePeriodChanged(QObject* sender, bool checked, TDateTime period);
    // The pages' check boxes and the page last shown, for every card.
    static bool& RememberedCheck(Page page);
    static int& LastPage();

    // "Рассчитать": the drop-down's calculations, the button and an item.
    void BuildCalcMenu();
    void PrepareCalc();
    void RunCalcItem(int clcID);
    bool ApplyTransfer();
    bool ApplyReturn();
    bool CheckDelete();
    // The button of the name line: the person's data in their dialog.
    void lFioButtonClick();
    void ShowFioLine();
    // "Приказ": an order for this employee through "Добавить приказ"; the
    // card is saved first and read again after.
    void AddOrder();

private:
    QWidget* AddDefRow(const QString& caption, QWidget* editor, const char* rowName);
    QWidget* AddLookup(const QString& caption, const char* name, const char* field, int book);
    TDateEdit* AddDate(const QString& caption, const char* name, const char* field);
    // Enabled under free change, or while the field is still empty.
    void EnableIfEmpty(QWidget* editor, const QString& field, bool freeChange);
    void Neighbour(int step);
    // "Возврат к предыдущему месяцу" (-1) and "Переход к новому месяцу" (+1)
    // for this employee.
    void MoveMonth(int step);

    QLabel* lFio_;
    QToolButton* btnFio_;
    QToolButton* btnCalc_;
    QToolButton* btnOrder_;
    QMenu* calcMenu_;
    QToolButton* btnMonthBack_;
    QToolButton* btnMonthNext_;
    QToolButton* btnPrior_;
    QToolButton* btnNext_;
    QWidget* defPage_;
    class QFormLayout* defLayout_;
    QWidget* panelDateMove_;
    TDateEdit* eDateMove_;
    TDateEdit* eBegDate_;
    TDateEdit* eEndDate_;
    QWidget* ePodr_;
    QWidget* eKat_;
    QWidget* eGrp_;
    QWidget* eVidOpl_;
    QWidget* eClndr_;
    QWidget* ePlace_;
    QWidget* panelAccount_;
    QWidget* eAccount_;
    std::unique_ptr<TFldsRec> saved_;
    int chosenCalc_ = -1;
};
