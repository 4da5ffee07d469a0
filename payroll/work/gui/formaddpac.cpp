/*
 * Adds tasks to a batch for a whole list of employees at once, with amounts either typed once for
 * all or worked out by the batch's own formulas. The task code decides which parameters can be
 * typed and what a formula may fill, while the batch decides whether formulas are offered at all.
 * Each such change ends in UpdatePanels, which derives the enabled state of the controls from the
 * current choices. OK leads to CheckAll, which validates, evaluates or reads the amounts, and
 * stores the tasks; the count of added tasks stays in the result for the caller.
 */
#include "payroll/work/gui/formaddpac.h"

#include "libmain/comp/controlvalues.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/typednumber.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/work/zdnstore.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Used both to count a batch's formulas and to evaluate them. The two must agree, or the form
// would offer formulas that are not the ones run.
constexpr int kBatchFormulaKind = 11;

// Fills a box from a query whose first column is the code and second the text. The code is kept as
// item data, which is how the rest of the form reads the choice.
QComboBox* Lookup(QWidget* parent, const char* name, const QStringList& sql)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumWidth(260);
    // The blank first item has code 0, which Require treats as not filled in. It is also all the
    // box holds when the query fails.
    box->addItem(QString(), 0);
    TLwQuery query(GetCurDatabaseName());
    query.SetSql(sql);
    if (TryRunQuery(&query, true))
        for (query.First(); !query.Eof(); query.Next())
            box->addItem(query.Field(1).AsString().trimmed(), query.Field(0).AsInteger());
    return box;
}

// A code that is not in the list, such as a deleted calculation, falls back to the blank item at
// index 0.
void Select(QComboBox* box, int code)
{
    const int index = box->findData(code);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

QLineEdit* NumberEdit(QWidget* parent, const char* name)
{
    // The text is read as the users write numbers (decimal comma, blanks
    // between thousands) when the batch is added; what does not read is
    // refused there, naming the field.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAlignment(Qt::AlignRight);
    edit->setText(QStringLiteral("0"));
    return edit;
}

int BatchFormulaCount(int pac)
{
    TLwQuery query(GetCurDatabaseName());
    query.SetSql(
        {QStringLiteral("SELECT COUNT(*) FROM ZpFrms"),
         QStringLiteral("WHERE NuCode=") + SqlInt(pac) + QStringLiteral(" AND cType=") + SqlInt(kBatchFormulaKind)});
    // A failed count is treated as no formulas, so the form stays usable for typed amounts.
    if (!TryRunQuery(&query, true) || query.IsEmpty())
        return 0;
    return query.Field(0).AsInteger();
}

// The results store reads the month the amounts are for while the batch
// formula runs; the calculation month comes back afterwards, whatever happens.
class TCalcMonthScope {
public:
    // The old month is saved in the initializer list, before the body overwrites it.
    TCalcMonthScope(TZpCalculator& calc, TDateTime month) : calc_(calc), saved_(calc.CalcMonth)
    {
        calc_.CalcMonth = month;
    }
    // Runs on a normal exit from the block and also when an exception leaves it.
    ~TCalcMonthScope() { calc_.CalcMonth = saved_; }
    TCalcMonthScope(const TCalcMonthScope&) = delete;
    TCalcMonthScope& operator=(const TCalcMonthScope&) = delete;

private:
    // A reference, not a copy: the calculator must outlive the scope.
    TZpCalculator& calc_;
    TDateTime saved_;
};

} // namespace

// Builds the controls, sets the starting values and only then connects the signals, so that
// setting those values does not call handlers halfway through.
TAddPacForm::TAddPacForm(const std::vector<int>& keys, QWidget* parent) : TChildFormAvto(parent), keys_(keys)
{
    setObjectName(QStringLiteral("AddPacForm"));
    setWindowTitle(QStringLiteral("Добавление заданий пачкой"));
    SetBaseCaption(QStringLiteral("Добавление заданий пачкой"));
    FixedCaptions = true;
    DbBound = false;
    SetMode(kOpChange);
    auto* layout = new QVBoxLayout(Body());
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Leaves out deleted codes and those flagged as closed to task input. COALESCE matters in the
    // text as well: joining a NULL name with || would make the whole caption NULL.
    eNU_ = Lookup(Body(), "eNU",
                  {QStringLiteral("SELECT NU.Code, NU.Code || '  ' || COALESCE(NU.Name,'') FROM ZpNu NU"),
                   QStringLiteral("WHERE NU.NuType IN (1,2,4) AND (NU.Prz & %1)=0 AND COALESCE(NU.Del,0)=0")
                       .arg(NuFlag::NoTaskInput),
                   QStringLiteral("ORDER BY NU.Code")});
    form->addRow(QStringLiteral("Код Н/У"), eNU_);
    ePac_ = Lookup(Body(), "ePac",
                   {QStringLiteral("SELECT code, TRIM(COALESCE(shifr,'')) || '  ' || COALESCE(name,'') FROM ZpPac"),
                    QStringLiteral("WHERE COALESCE(del,0)=0 ORDER BY shifr, code")});
    form->addRow(QStringLiteral("Пачка"), ePac_);
    eCalc_ =
        Lookup(Body(), "eCalc", {QStringLiteral("SELECT ID, Name FROM ZpCalcs WHERE COALESCE(Del,0)=0 ORDER BY ID")});
    form->addRow(QStringLiteral("Расчет"), eCalc_);
    eMY_ = new TMonthYearEdit(Body());
    eMY_->setObjectName(QStringLiteral("eMY"));
    form->addRow(QStringLiteral("За период"), eMY_);

    panelParams_ = new QGroupBox(Body());
    panelParams_->setObjectName(QStringLiteral("PanelParams"));
    auto* params = new QGridLayout(panelParams_);
    const char* names[3] = {"ePPrc", "ePDays", "ePSum"};
    for (int i = 0; i < 3; ++i) {
        // A dash marks a parameter that the task code does not use. All three start so, and their
        // editors therefore stay disabled until a code is chosen.
        lParams_[i] = new QLabel(QStringLiteral("-"), panelParams_);
        lParams_[i]->setObjectName(QStringLiteral("lP%1").arg(i + 1));
        eParams_[i] = NumberEdit(panelParams_, names[i]);
        lParams_[i]->setBuddy(eParams_[i]);
        params->addWidget(lParams_[i], i, 0);
        params->addWidget(eParams_[i], i, 1);
    }
    lCSum_ = new QLabel(QStringLiteral("Сумма вручную"), panelParams_);
    eCSum_ = NumberEdit(panelParams_, "eCSum");
    lCSum_->setBuddy(eCSum_);
    cbCalc_ = new QCheckBox(QStringLiteral("Вручную"), panelParams_);
    cbCalc_->setObjectName(QStringLiteral("cbCalc"));
    params->addWidget(lCSum_, 3, 0);
    params->addWidget(eCSum_, 3, 1);
    params->addWidget(cbCalc_, 3, 2);
    layout->addWidget(panelParams_);

    panelFormul_ = new QGroupBox(Body());
    panelFormul_->setObjectName(QStringLiteral("PanelFormul"));
    auto* formul = new QGridLayout(panelFormul_);
    cbFormul_ = new QCheckBox(QStringLiteral("По формуле"), panelFormul_);
    cbFormul_->setObjectName(QStringLiteral("cbFormul"));
    lPar_ = new QLabel(QStringLiteral("Заполнять"), panelFormul_);
    ePar_ = new QComboBox(panelFormul_);
    ePar_->setObjectName(QStringLiteral("ePar"));
    lPar_->setBuddy(ePar_);
    chkAddZero_ = new QCheckBox(QStringLiteral("Добавлять нулевые"), panelFormul_);
    chkAddZero_->setObjectName(QStringLiteral("ChkAddZero"));
    formul->addWidget(cbFormul_, 0, 0);
    formul->addWidget(chkAddZero_, 0, 1);
    formul->addWidget(lPar_, 1, 0);
    formul->addWidget(ePar_, 1, 1);
    layout->addWidget(panelFormul_);

    BtnOk()->setText(QStringLiteral("Добавить"));
    BtnCancel()->setText(QStringLiteral("Выход"));
    // With no employees there is nobody to add tasks for, so only the exit button is left.
    BtnOk()->setVisible(!keys_.empty());

    eMY_->SetDate(ZpCurrent().CurCalcMY);
    Select(eCalc_, GetCurrentClcID());
    connect(eNU_, &QComboBox::currentIndexChanged, this, [this] { CodeChanged(); });
    connect(ePac_, &QComboBox::currentIndexChanged, this, [this] { BatchChanged(); });
    connect(eCalc_, &QComboBox::currentIndexChanged, this, [this] { BatchChanged(); });
    connect(cbFormul_, &QCheckBox::toggled, this, [this] { UpdatePanels(); });
    connect(chkAddZero_, &QCheckBox::toggled, this, [this] { UpdatePanels(); });
    connect(cbCalc_, &QCheckBox::toggled, this, [this](bool on) {
        // Switching manual entry off drops the typed sum, so an old amount does not come back when
        // it is switched on again.
        if (!on)
            eCSum_->setText(QStringLiteral("0"));
        UpdatePanels();
    });
    // No batch is chosen yet, so this call leaves the formula panel disabled and sets the state of
    // the other controls.
    BatchChanged();
}

void TAddPacForm::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    // Comes after the base has set the controls for the mode, so that the form's own rules have
    // the last word.
    UpdatePanels();
}

// Typed amounts and formulas exclude each other: ticking the formula box disables the parameters
// and the manual sum, and enables the list of what to fill. It changes only enabled states, never
// values, so it can be called at any time once the controls exist.
void TAddPacForm::UpdatePanels()
{
    const bool formula = cbFormul_->isChecked();
    panelFormul_->setEnabled(hasFormulas_);
    for (int i = 0; i < 3; ++i) {
        // The label text serves as the state here: CodeChanged writes the dash, and this test
        // reads it.
        const bool takes = lParams_[i]->text() != QStringLiteral("-");
        eParams_[i]->setEnabled(!formula && takes);
        lParams_[i]->setEnabled(!formula && takes);
    }
    cbCalc_->setEnabled(!formula);
    eCSum_->setEnabled(!formula && cbCalc_->isChecked());
    lCSum_->setEnabled(!formula && cbCalc_->isChecked());
    ePar_->setEnabled(formula);
    lPar_->setEnabled(formula);
}

// Takes the rounding settings and parameter titles of the chosen code and clears the amounts typed
// for the previous one. Choosing the blank item changes nothing; CheckAll refuses it later.
void TAddPacForm::CodeChanged()
{
    const int code = eNU_->currentData().toInt();
    if (code == 0)
        return;
    TLwQuery query(GetCurDatabaseName());
    query.SetSql({QStringLiteral("SELECT NuType, ZdFmt, cRound, BrkOkr FROM ZpNu WHERE Code=") + SqlInt(code)});
    int nuType = 0, zdFmt = 0;
    if (TryRunQuery(&query, true) && !query.IsEmpty()) {
        nuType = query.Field(0).AsInteger();
        zdFmt = query.Field(1).AsInteger();
        cRound_ = query.Field(2).AsInteger();
        brkOkr_ = query.Field(3).AsInteger() != 0;
    }
    QString titles[3];
    TaskParamTitles(nuType, zdFmt, true, titles);
    ePar_->clear();
    for (int i = 0; i < 3; ++i) {
        lParams_[i]->setText(titles[i]);
        eParams_[i]->setText(QStringLiteral("0"));
        // The item data is the parameter's number, not its place in the list. If only the second
        // parameter is in use, its item stands at index 0 but carries 1. CheckAll turns this
        // number into a TBatchFill, so its values for the parameters must be 0, 1 and 2 in the
        // same order.
        if (titles[i] != QStringLiteral("-"))
            ePar_->addItem(titles[i], i);
    }
    ePar_->addItem(QStringLiteral("Сумма вручную"), int(TBatchFill::ManualSum));
    // Nothing is preselected: the user has to say what the formula fills, and CheckAll insists on
    // it.
    ePar_->setCurrentIndex(-1);
    eCSum_->setText(QStringLiteral("0"));
    cbCalc_->setChecked(false);
    UpdatePanels();
}

void TAddPacForm::BatchChanged()
{
    // The formula panel follows the batch: only a batch with formulas of
    // its own offers them; the choice made comes back when it does.
    const bool wasFormula = cbFormul_->isChecked();
    const int wasFill = ePar_->currentIndex();
    // Cleared first, so a batch without formulas is left with the box unticked and no fill chosen.
    // The toggles may call UpdatePanels while hasFormulas_ is still that of the previous batch;
    // the call at the end puts the panels right.
    cbFormul_->setChecked(false);
    ePar_->setCurrentIndex(-1);
    const int pac = ePac_->currentData().toInt();
    hasFormulas_ = pac != 0 && BatchFormulaCount(pac) > 0;
    if (hasFormulas_) {
        cbFormul_->setChecked(wasFormula);
        ePar_->setCurrentIndex(wasFill);
    }
    UpdatePanels();
}

// Checks one mandatory box. On the blank item it warns, moves the focus there and returns false.
bool TAddPacForm::Require(QComboBox* box, const QString& caption)
{
    if (box->currentData().toInt() != 0)
        return true;
    Dialogs().MessageDlg(QStringLiteral("Не заполнено поле \"%1\"").arg(caption), TMsgDlgType::Warning, mbOK);
    box->setFocus();
    return false;
}

// Starts from fresh values and stops at the first field that does not read, so the user gets one
// message at a time with the focus on that field.
bool TAddPacForm::ReadTypedValues(TBatchTaskValues& values)
{
    values = TBatchTaskValues();
    const auto number = [](QLineEdit* edit, double& x) {
        x = 0;
        // A disabled field counts as 0 and its text is not checked, so a parameter the code does
        // not use cannot block the form.
        if (!edit->isEnabled() || ReadTypedNumber(edit->text(), x))
            return true;
        ShowControlMessage(QStringLiteral("Недопустимое значение!"), edit);
        edit->setFocus();
        return false;
    };
    values.Manual = cbCalc_->isChecked();
    // The manual sum is read only when manual entry is ticked; otherwise cSum keeps its default.
    return number(eParams_[0], values.pPrc) && number(eParams_[1], values.pDays) && number(eParams_[2], values.pSum)
           && (!values.Manual || number(eCSum_, values.cSum));
}

// Does the whole job of the OK button. Every return of false comes before the success message and
// leaves the user in the form to correct the input.
bool TAddPacForm::CheckAll()
{
    if (!Require(eNU_, QStringLiteral("Код Н/У")) || !Require(ePac_, QStringLiteral("Пачка"))
        || !Require(eCalc_, QStringLiteral("Расчет")))
        return false;
    const bool formula = cbFormul_->isChecked() && hasFormulas_;
    if (formula && ePar_->currentIndex() < 0) {
        Dialogs().MessageDlg(QStringLiteral("Укажите что заполнять в задании!"), TMsgDlgType::Warning, mbOK);
        ePar_->setFocus();
        return false;
    }
    TBatchTaskEntry entry;
    entry.NuCode = eNU_->currentData().toInt();
    entry.PacCode = ePac_->currentData().toInt();
    entry.ClcID = eCalc_->currentData().toInt();
    entry.CalcMY = ZpCurrent().CurCalcMY;
    // An empty period means the current calculation month. CalcMY is that month in either case, so
    // tasks can be entered now for an earlier or later month.
    entry.RepMY = eMY_->GetDate().IsZero() ? entry.CalcMY : eMY_->GetDate();
    entry.cRound = cRound_;
    entry.BrkOkr = brkOkr_;
    entry.AddZero = chkAddZero_->isChecked();
    if (TLwDatabase* db = CurDatabase()) {
        entry.UserCode = db->UserCode();
        entry.UserName = db->GetShortUserName();
    }
    std::vector<double> values;
    if (formula) {
        entry.Fill = TBatchFill(ePar_->currentData().toInt());
        bool evaluated = false;
        {
            // The inner block limits the changed month to the evaluation: it is restored before
            // any message is shown or any task is stored.
            TCalcMonthScope month(GetCalculator(), entry.RepMY);
            evaluated = RunBatchEvaluation(keys_, kBatchFormulaKind, values, entry.ClcID, entry.PacCode);
        }
        // One failed employee stops the whole batch before AddBatchTasks, so nothing is added for
        // the others either.
        if (!evaluated) {
            ShowMessage(QStringLiteral("Ошибка в одном из работников!"));
            return false;
        }
    } else if (!ReadTypedValues(entry.Typed)) {
        return false;
    }
    try {
        // The values were evaluated for the same keys_, which must not change in between. A null
        // pointer tells the store to take the typed amounts in entry.
        result_ = AddBatchTasks(CurDatabase()->Connection(), entry, keys_, formula ? &values : nullptr);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    ShowMessage(QStringLiteral("Добавлено заданий: ") + QString::number(result_.Added));
    return TChildFormAvto::CheckAll();
}

// Closing the form with OK is not enough: when no task was added the answer is false, so the
// caller can tell whether there is anything new to show.
bool ShowAddPac(QWidget* parent, const std::vector<int>& keys)
{
    TAddPacForm form(keys, parent);
    return RunModal(form) == QDialog::Accepted && form.Result().Added > 0;
}
