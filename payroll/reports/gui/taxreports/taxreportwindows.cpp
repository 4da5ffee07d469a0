/*
 * Puts windows around the income-tax reports: a year prompt, an editor of the column code lists,
 * and two report forms, one for a single employee and one for a filtered group. A report starts
 * with a click on its form's OK button; CanRun collects the year or the filter, and BeforeRun
 * fills work tables, reads them into a query and hands that query to the report as a dataset. The
 * report is given plain pointers while the form owns the queries, so the datasets are cleared
 * before a query is replaced or destroyed. The code lists live in one settings object, reached
 * through GetZpRepSection.
 */
#include "payroll/reports/gui/taxreports/taxreportwindows.h"
#include "payroll/reports/gui/taxreports/formdensod.h"

#include "libmain/books/sbdref.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpsections.h"
#include "payroll/defs/gui/selectnucodes.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/reports/taxreports/taxreportdata.h"
#include "payroll/work/gui/gridempcard.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>

// ---------------------------------------------------------------------------

TFormGetYear::TFormGetYear(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormGetYear"));
    SetBaseCaption(QStringLiteral("Выбор года"));
    FixedCaptions = true;
    DbBound = false;
    auto* layout = new QFormLayout(Body());
    eYear_ = new QSpinBox(Body());
    eYear_->setObjectName(QStringLiteral("eYear"));
    // Only a year can be typed: a text that is no number would run the
    // report for no year at all.
    eYear_->setRange(1900, 9999);
    eYear_->setGroupSeparatorShown(false);
    layout->addRow(QStringLiteral("Год"), eYear_);
    BtnOk()->setText(QStringLiteral("Выбрать"));
    BtnCancel()->setText(QStringLiteral("Отказ"));
    resize(260, 90);
}

// The year passed in is the starting value of the prompt and is written back only on acceptance,
// so a cancelled prompt leaves the caller's variable as it was. The spin box holds values to its
// range, so a starting 0 would show as 1900.
bool AskYear(int& year, const QString& caption)
{
    TFormGetYear form;
    form.SetBaseCaption(caption);
    form.setWindowTitle(caption);
    form.EYear()->setValue(year);
    form.EYear()->selectAll();
    if (RunModal(form) != QDialog::Accepted)
        return false;
    // Text still being typed is turned into the value first; otherwise value() could return the
    // number from before the edit.
    form.EYear()->interpretText();
    year = form.EYear()->value();
    return true;
}

// ---------------------------------------------------------------------------

namespace {

// The whole text must be integers, with an optional minus, separated by single commas; spaces
// around the numbers are allowed. Empty or blank text passes too, because the list as a whole is
// optional in the pattern. "1, -2" matches, while "1,,2", "1," and "1 2" do not.
bool IsCodeList(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(-?\\d+\\s*(,\\s*-?\\d+\\s*)*)?$"));
    return re.match(text).hasMatch();
}

QString BadListMessage(const QString& text)
{
    return QStringLiteral("Неверно задан список: '%1'. \r\nНужно перечислить коды через запятую.").arg(text);
}

} // namespace

// Builds one row per tax column in the order of TaxColumns(). edits_ keeps that order, and
// AfterCloseQuery depends on it when it pairs edits_[i] with column i. The edit's object name is
// the column's EditName, by which CheckEdit finds the label again.
TFormSetNalog::TFormSetNalog(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormSetNalog"));
    SetBaseCaption(QStringLiteral("Настройка отчета по налогу на доходу"));
    FixedCaptions = true;
    DbBound = false;
    BtnOk()->setText(QStringLiteral("Сохранить"));
    auto* layout = new QFormLayout(Body());
    TSqlTStrings& list = GetZpRepSection()->GetTaxSettings();
    for (const TTaxColumn& c : TaxColumns()) {
        auto* row = new QWidget(Body());
        auto* box = new QHBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QLineEdit(row);
        edit->setObjectName(c.EditName);
        edit->setText(list.GetValue(c.ListName));
        edit->setMaxLength(512);
        auto* button = new QToolButton(row);
        button->setObjectName(c.EditName + QStringLiteral("Btn"));
        button->setText(QStringLiteral("…"));
        box->addWidget(edit, 1);
        box->addWidget(button);
        auto* label = new QLabel(c.Label, Body());
        label->setBuddy(edit);
        layout->addRow(label, row);
        edits_ << edit;
        // The button opens the chooser even for an empty list; leaving the edit does not.
        connect(button, &QToolButton::clicked, this, [this, edit] { CheckEdit(edit, true); });
        // editingFinished can also come from an edit whose text was not touched, so the modified
        // flag limits the check to typed text. The flag is cleared before the check because a
        // dialog opened there takes the focus and may raise the signal again. setText clears it as
        // well, so a stored or chosen list is not checked on leaving.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            if (edit->isModified()) {
                edit->setModified(false);
                CheckEdit(edit, false);
            }
        });
    }
    resize(520, 260);
}

QLineEdit* TFormSetNalog::Edit(const QString& objectName) const
{
    return findChild<QLineEdit*>(objectName);
}

bool TFormSetNalog::CheckEdit(QLineEdit* edit, bool alwaysShow)
{
    QString codes = edit->text().trimmed();
    if (!IsCodeList(codes)) {
        // The text is kept exactly as typed, not trimmed, because CheckAll compares it with the
        // edit's raw text.
        reported_.insert(edit, edit->text());
        ShowError(BadListMessage(edit->text()));
        return false;
    }
    QString caption;
    for (const TTaxColumn& c : TaxColumns()) {
        if (c.EditName == edit->objectName())
            caption = c.Label;
    }
    if (!alwaysShow && codes.isEmpty())
        return true;
    // All code types may make up the columns.
    if (SelectNuCodes(caption, alwaysShow, codes, QString(), AllNuTypes))
        edit->setText(codes);
    // When SelectNuCodes returns false the edit keeps its text and the check still passes; a false
    // result is kept for text that is no code list.
    return true;
}

// Stops at the first bad list and puts the focus there, so the user corrects one edit at a time.
// The base class has its say once the lists are all well formed.
bool TFormSetNalog::CheckAll()
{
    for (QLineEdit* edit : edits_) {
        if (!IsCodeList(edit->text())) {
            edit->setFocus();
            // Said once: leaving the edit (as OK does) has just said it.
            if (reported_.value(edit) != edit->text())
                ShowError(BadListMessage(edit->text()));
            // The mark is used up here: a second OK on the same bad text shows the message again
            // instead of refusing without a word.
            reported_.remove(edit);
            return false;
        }
    }
    return TChildFormAvto::CheckAll();
}

// Saves the lists as part of closing, so that a bad list or a failed save can still keep the
// window open. Any result other than Accepted leaves the settings untouched.
void TFormSetNalog::AfterCloseQuery(bool& canClose)
{
    if (result() != QDialog::Accepted)
        return;
    // The card checks itself on OK only in its editing modes.
    if (!InModeSet(Mode(), TModeSet::Edit) && !CheckAll()) {
        canClose = false;
        return;
    }
    TSqlTStrings& list = GetZpRepSection()->GetTaxSettings();
    for (int i = 0; i < TaxColumns().size(); ++i) {
        // Spaces are allowed while typing but not stored: "1, 2" is saved as "1,2".
        QString text = edits_[i]->text();
        text.remove(QLatin1Char(' '));
        list.SetValue(TaxColumns()[i].ListName, text);
    }
    // The list is written as a whole in one transaction; a failure keeps
    // the window open with what was typed.
    if (!list.Save()) {
        // The shared list already carries the new values in memory, so it is read back; otherwise
        // reports would go on with lists that were never stored.
        list.Load();
        canClose = false;
    }
}

// ---------------------------------------------------------------------------

namespace {

// "Настройка" → "Настройка отчета": the code lists of the columns.
void AddTaxSettingsItem(TFormFrCust& form)
{
    // The item joins the menu that holds the form's design entry; without such a menu nothing is
    // added. The form is also the context of the connection, so the captured reference is not used
    // after the form is gone.
    if (auto* menu = qobject_cast<QMenu*>(form.NDesign()->parent())) {
        QAction* sets = menu->addAction(QStringLiteral("Настройка отчета"));
        sets->setObjectName(QStringLiteral("nSets"));
        QObject::connect(sets, &QAction::triggered, &form, [&form] { ShowSetNalog(&form); });
    }
}

} // namespace

TFormRepNalEmp::TFormRepNalEmp(QWidget* parent) : TFormFrCust(parent)
{
    setObjectName(QStringLiteral("FormRepNalEmp"));
    SetBaseCaption(QStringLiteral("Отчет по налогу на доходы по работнику"));
    setWindowTitle(GetBaseCaption());
    SetIniKey(QStringLiteral("TFormRepNalEmp"));
    TemplateName = QStringLiteral("frRepNalEmp.xml");
    AddTaxSettingsItem(*this);
}

TFormRepNalEmp::~TFormRepNalEmp()
{
    // Must come first: nuQuery_ goes in the next statement and rTable_ with the members after this
    // body, and the report would otherwise keep pointers to both.
    Report().ClearDatasets();
    nuQuery_.reset();
}

// The prompt starts anew from the calculation month on each run; a year below 1900 gives way to
// the current one.
bool TFormRepNalEmp::CanRun()
{
    Year = DatePart(QStringLiteral("yy"), ZpCurrent().CurCalcMY);
    if (Year < 1900)
        Year = Today().ToQDate().year();
    return AskYear(Year, windowTitle());
}

void TFormRepNalEmp::BeforeRun()
{
    Report().ClearDatasets();
    Report().Evaluator().SetVariable(QStringLiteral("Year"), qint64(Year));
    rTable_ = std::make_unique<TLwQuery>();
    rTable_->SetSql({QStringLiteral("SELECT * FROM ZpEmp WHERE KeyEmp=:Key")});
    rTable_->SetParam(QStringLiteral("Key"), EmpCode);
    RunQuery(rTable_.get(), true);
    Report().AddDataset(QStringLiteral("RTable"), rTable_.get());
    // The work tables go when the rows are fetched, or on any failure.
    TLwQuery work;
    // Declared after work and therefore destroyed before it, while the query it was given still
    // exists.
    TTaxRunTables tables(work, false);
    FillTaxEmpRows(work, EmpCode, Year);
    nuQuery_ = std::make_unique<TLwQuery>();
    nuQuery_->SetSql({QStringLiteral("SELECT * FROM rRes ORDER BY CalcMY")});
    RunQuery(nuQuery_.get(), true);
    Report().AddDataset(QStringLiteral("frDBDataSet1"), nuQuery_.get());
}

// ---------------------------------------------------------------------------

TFormRepNalog::TFormRepNalog(QWidget* parent) : TFormFrCust(parent)
{
    setObjectName(QStringLiteral("FormRepNalog"));
    SetBaseCaption(QStringLiteral("Отчет по налогу на доходы"));
    setWindowTitle(GetBaseCaption());
    SetIniKey(QStringLiteral("TFormRepNalog"));
    TemplateName = QStringLiteral("frRepNalog.xml");
    flt_ = new TDBFlt(this);
    flt_->SetName(QStringLiteral("Flt"));
    flt_->SetIdent(QStringLiteral("RepNalog"));
    flt_->Title = GetBaseCaption();
    fltYear_ = new TFltIntSimple(flt_);
    fltYear_->SetName(QStringLiteral("FltYear"));
    fltYear_->SetTitle(QStringLiteral("Отчетный год"));
    fltYear_->SetFieldName(QStringLiteral("FYear"));
    // The year is no condition on a column: BeforeRun reads its value and passes it on, so it
    // stays out of the filter's SQL. The mismatch flag below is treated alike.
    fltYear_->ToSQL = false;
    fltYear_->SetFilter(flt_);
    int year = DatePart(QStringLiteral("yy"), ZpCurrent().CurCalcMY);
    if (year < 1900)
        year = Today().ToQDate().year();
    fltYear_->SetBoundValue(0, year);
    fltYear_->SetIsOn(true);
    // The field may come back null, hence the checks here and in BeforeRun. It starts with the
    // current subdivision if there is one.
    fltSbdCode_ = AddFltSbd(*flt_, nullptr, flt_->Count(), QStringLiteral("Emp.Podr"), QStringLiteral("FltSbdCode"));
    if (fltSbdCode_ && GetCurrentPodr() > 0)
        fltSbdCode_->SetValue(GetCurrentPodr());
    fltErr_ = new TFltBoolean(flt_);
    fltErr_->SetName(QStringLiteral("FltErr"));
    fltErr_->SetTitle(QStringLiteral("Только расхождения"));
    fltErr_->SetFieldName(QStringLiteral("FErr"));
    fltErr_->ToSQL = false;
    fltErr_->SetFilter(flt_);
    // The year may not be switched off, because BeforeRun reads its value without asking whether
    // the field is on.
    flt_->OnCheckField = [this](TDBFlt*, TFltField* field, bool& checked, QString& message) {
        if (field == fltYear_ && !fltYear_->IsOn()) {
            checked = false;
            message = QStringLiteral("Год нужно обязательно задать!");
        }
    };
    AddTaxSettingsItem(*this);
}

TFormRepNalog::~TFormRepNalog()
{
    Report().ClearDatasets();
    nuQuery_.reset();
    sbdQuery_.reset();
}

bool TFormRepNalog::CanRun()
{
    if (!TFormFrCust::CanRun())
        return false;
    TFltForm dialog(this);
    dialog.setWindowTitle(GetBaseCaption());
    dialog.SetFilter(flt_);
    return RunModal(dialog) == QDialog::Accepted;
}

// Turns the accepted filter into the report's variables and two datasets: the chosen subdivisions
// for the heading and the employees' rows. The order matters, since the employees are gathered
// into the work tables before their rows are computed and selected.
void TFormRepNalog::BeforeRun()
{
    Report().ClearDatasets();
    nuQuery_.reset();
    sbdQuery_.reset();
    const bool bySbd = fltSbdCode_ && fltSbdCode_->IsOn();
    const QString condition = bySbd ? QStringLiteral(" AND ") + fltSbdCode_->GetSql() : QString();
    const int year = fltYear_->BoundValue(0).toInt();
    TFrEvaluator& ev = Report().Evaluator();
    ev.SetVariable(QStringLiteral("Year"), qint64(year));
    // Three states for the template: -1 for no choice of subdivisions, 0 for the chosen ones
    // included, 1 for them left out.
    ev.SetVariable(QStringLiteral("SbdInverted"), qint64(-1));
    sbdQuery_ = std::make_unique<TLwQuery>();
    int topSubdivision = 0;
    if (bySbd) {
        const QString own = fltSbdCode_->FieldName();
        // One field serves two queries. It filters employees under its own column name, already
        // taken into condition above, and borrows s.KeySbd to find the names. Its own name goes
        // back at once, or the next run would filter employees by a column of the wrong table.
        fltSbdCode_->SetFieldName(QStringLiteral("s.KeySbd"));
        const QString sbdCondition = fltSbdCode_->GetCondition();
        fltSbdCode_->SetFieldName(own);
        // The names of the chosen subdivisions, whatever the inversion: the
        // heading says whether they are included or left out.
        const bool inverted = fltSbdCode_->GetInverted();
        const QString& chosen = sbdCondition;
        sbdQuery_->SetSql({QStringLiteral("SELECT s.KeySbd, ") + MakeSbdFullNameSql(QStringLiteral("s.KeySbd"))
                           + QStringLiteral(" SbdName FROM subdivision s WHERE ") + chosen
                           + QStringLiteral(" ORDER BY 2")});
        RunQuery(sbdQuery_.get(), true);
        ev.SetVariable(QStringLiteral("SbdInverted"), qint64(inverted ? 1 : 0));
        ev.SetVariable(QStringLiteral("SbdCnt"), qint64(sbdQuery_->RowCount()));
        // Exactly one included subdivision becomes the top one for the employee selection; with
        // several, none or an exclusion it stays 0.
        if (sbdQuery_->RowCount() == 1 && !inverted) {
            sbdQuery_->First();
            topSubdivision = sbdQuery_->FieldByName(QStringLiteral("KeySbd")).AsInteger();
        }
    } else {
        // The second dataset is registered without a choice too, as a single row with an empty
        // name.
        sbdQuery_->SetSql({QStringLiteral("SELECT '' SbdName")});
        RunQuery(sbdQuery_.get(), true);
    }
    Report().AddDataset(QStringLiteral("frDBDataSet2"), sbdQuery_.get());
    // The work tables go when the rows are fetched, or on any failure.
    TLwQuery work;
    TTaxRunTables tables(work, true);
    FillTaxCheckEmployees(work, ZpCurrent().CurPlaceCode, condition, topSubdivision);
    // The field must be on and also set to true; switched on with a false value, it does not
    // narrow the rows.
    FillTaxCheckRows(work, year, fltErr_->IsOn() && fltErr_->Value());
    nuQuery_ = std::make_unique<TLwQuery>();
    nuQuery_->SetSql({TaxCheckSelect()});
    RunQuery(nuQuery_.get(), true);
    Report().AddDataset(QStringLiteral("frDBDataSet1"), nuQuery_.get());
}

// ---------------------------------------------------------------------------

void ShowRepNalEmp(int empCode, QWidget* parent)
{
    TFormRepNalEmp form(parent);
    form.EmpCode = empCode;
    // The employee must be set before this click, which starts the run. The form and its queries
    // last until the click returns.
    form.BtnOk()->click();
}

void ShowRepNalog(QWidget* parent)
{
    TFormRepNalog form(parent);
    form.BtnOk()->click();
}

void ShowSetNalog(QWidget* parent)
{
    TFormSetNalog form(parent);
    RunModal(form);
}

void RegisterTaxReportCommands()
{
    RegisterDenSodCommands();
    RegisterPayrollCommand(QStringLiteral("NRepNalog"), [](QWidget* main) { ShowRepNalog(main); });
    RegisterPayrollCommand(QStringLiteral("NRepNalogSet"), [](QWidget* main) { ShowSetNalog(main); });
    // This name differs from the one above in the case of its first letter; both open the same
    // report.
    RegisterPayrollCommand(QStringLiteral("nRepNalog"), [](QWidget* list) { ShowRepNalog(list); });
    // The employee list's item: the current employee.
    RegisterPayrollCommand(QStringLiteral("nRepNalEmp"), [](QWidget* list) {
        auto* employees = qobject_cast<TGridEmpCard*>(list);
        // A window that is no employee list, or a list without a current employee, makes the
        // command do nothing.
        if (employees && employees->CurrentKey() > 0)
            ShowRepNalEmp(employees->CurrentKey(), list);
    });
}
