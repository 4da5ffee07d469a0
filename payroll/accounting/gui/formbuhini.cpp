/*
 * Runs the workstation's accounting settings window and supplies the book lists that give new rows
 * their starting values. The window is filled once from CurrentBuhIniValues, and ShowIniBuh hands
 * its Values to ApplyBuhIniValues only after OK. The lists build on their base class: they append
 * to its SQL and columns, and adjust the record once the base BeforeOperation has run.
 * RegisterBuhWindows ties this together by registering the books, then list and card classes under
 * string names, then menu commands that look a book up by its number when chosen.
 */
#include "payroll/accounting/gui/formbuhini.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhpostings.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/gui/buheventers.h"
#include "payroll/accounting/gui/formprov.h"
#include "payroll/accounting/gui/formzho.h"
#include "payroll/accounting/gui/gridplan.h"
#include "payroll/core/payrollcommands.h"

#include "platform/dialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

QComboBox* AddCombo(QFormLayout* form, QWidget* parent, const QString& caption, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    // NoInsert keeps a typed value out of the drop-down. The value still counts, because Values
    // reads the current text and not the selected index.
    combo->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(caption, combo);
    return combo;
}

QLineEdit* AddLine(QFormLayout* form, QWidget* parent, const QString& caption, const char* name, int maxLength)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setMaxLength(maxLength);
    form->addRow(caption, line);
    return line;
}

// The accounting places, "code" with their purpose beside.
QStringList PlaceCodes()
{
    QStringList out;
    auto query = NewBuhQuery();
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT place FROM wrkplace WHERE GrpPlace=") + SqlStr(kAccountingPlaceGroup)
                   + QStringLiteral(" ORDER BY place")});
    // An empty result gives an empty list; the workplace combo then offers nothing but still
    // accepts typed text.
    for (int row = 0; row < query->RowCount(); ++row)
        out << query->RowText(row, 0);
    query->Close();
    return out;
}

} // namespace

TFormIniBuh::TFormIniBuh(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormIniBuh"));
    setWindowTitle(QStringLiteral("Настройка на план счетов"));
    DbBound = false;
    FixedCaptions = true;
    // This snapshot fills the fields and also decides the locking in ApplyRights, so typing into
    // an empty field or clearing a set one doesn't change what is locked.
    start_ = CurrentBuhIniValues();

    auto* form = new QFormLayout(Body());
    ePlan_ = AddCombo(form, Body(), QStringLiteral("План счетов"), "EPlan");
    ePlan_->lineEdit()->setMaxLength(8);
    ePlan_->addItems(BuhPlanIds());
    // On an editable combo this sets the edit text itself, so the stored chart shows even when
    // BuhPlanIds doesn't list it.
    ePlan_->setCurrentText(start_.Plan);
    ePlace_ = AddCombo(form, Body(), QStringLiteral("Рабочее место"), "EPlace");
    ePlace_->lineEdit()->setMaxLength(8);
    ePlace_->addItems(PlaceCodes());
    ePlace_->setCurrentText(start_.Place);
    // A PathWidth of zero or less falls back to 30 characters: 0 gives 30, while 24 stays 24.
    eAcc_ = AddLine(form, Body(), QStringLiteral("Баз.счет"), "EAcc", PathWidth() > 0 ? PathWidth() : 30);
    eAcc_->setText(start_.BaseAcc);
    eAcc_->installEventFilter(this);
    eCbc_ = AddLine(form, Body(), QStringLiteral("КБК"), "ECBC", 20);
    eCbc_->setText(start_.Cbc);
    SetMode(kOpChange);
    // ApplyRights only disables, so it has to come after mode handling that may enable the combos;
    // ApplyModeToControls keeps the same order.
    ApplyRights();
    resize(420, sizeHint().height());
}

TBuhIniValues TFormIniBuh::Values() const
{
    // The braces fill the structure by position, so this order must stay in step with its members.
    // Trimming turns a field of spaces into an empty value.
    return {ePlan_->currentText().trimmed(), ePlace_->currentText().trimmed(), eAcc_->text().trimmed(),
            eCbc_->text().trimmed()};
}

void TFormIniBuh::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    ApplyRights();
}

// A field is locked only when it had a value at opening and the rights deny changing it. An empty
// chart or workplace can therefore be set a first time by a user without the right, and a null
// rights pointer locks nothing.
void TFormIniBuh::ApplyRights()
{
    const TBuhRights* rights = BuhRights();
    if (!start_.Plan.isEmpty() && rights && !rights->ChangePlan)
        ePlan_->setEnabled(false);
    if (!start_.Place.isEmpty() && rights && !rights->Workplace)
        ePlace_->setEnabled(false);
}

bool TFormIniBuh::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    // Only the chart is required here; the workplace, base account and КБК may stay empty. Values
    // trims, so a chart of spaces is refused too.
    if (Values().Plan.isEmpty()) {
        ShowMessage(QStringLiteral("Не указан план счетов"));
        ePlan_->setFocus();
        return false;
    }
    return true;
}

bool TFormIniBuh::eventFilter(QObject* watched, QEvent* event)
{
    // A typed "," in an account number is its ".".
    if (watched == eAcc_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() == QStringLiteral(",")) {
            // insert puts the dot at the cursor and replaces a selection, as ordinary typing
            // would. Returning true then stops the comma from being entered as well: typing 201,1
            // gives 201.1.
            eAcc_->insert(QStringLiteral("."));
            return true;
        }
    }
    return TChildFormAvto::eventFilter(watched, event);
}

bool ShowIniBuh()
{
    // Taken before the dialog is built, so that cancelling can put this chart back even if the
    // current one changed while the window was open.
    const QString before = BuhCurrentPlan();
    TFormIniBuh dialog;
    if (RunModal(dialog) != QDialog::Accepted) {
        SetBuhCurrentPlan(before);
        return false;
    }
    ApplyBuhIniValues(dialog.Values());
    return true;
}

// --- the books' windows ---

namespace {

// The list of a book whose new rows take the current chart.
class TGridBuhChart : public TGridSpr {
public:
    explicit TGridBuhChart(const char* name, QWidget* parent = nullptr) : TGridSpr(parent)
    {
        setObjectName(QString::fromLatin1(name));
    }
    // The code is passed by reference, so the base runs first and the tests below see the code it
    // leaves. Tables without the named field are skipped.
    void BeforeOperation(int& code, QVariant& key) override
    {
        TGridSpr::BeforeOperation(code, key);
        if (code == kOpAdd && DataRec())
            if (TFldRec* plan = DataRec()->FindField(QStringLiteral("Plan_Id")))
                plan->SetAsString(BuhCurrentPlan());
        // A copy keeps the chart of its source row but not its SrcCode, which becomes null.
        if (code == kOpCopy && DataRec())
            if (TFldRec* src = DataRec()->FindField(QStringLiteral("SrcCode")))
                src->SetNull();
    }
};

// The journals: their kind, account and accounts where the table has them.
class TGridZho : public TGridBuhChart {
public:
    explicit TGridZho(QWidget* parent = nullptr) : TGridBuhChart("GridZho", parent) {}
    // Each piece starts with a comma, so this relies on the base text ending inside the select
    // list.
    QString GetSelectSql() override
    {
        const QString p = Book()->AliasPrefix();
        const TBuhSchema& z = BuhZhoSchema();
        QString sql = TGridBuhChart::GetSelectSql();
        // GetColumnDefs tests the same three schema flags. They must agree, or the list would name
        // a column that the query does not return.
        if (z.ZhoHasKind)
            sql += QStringLiteral(",CASE ") + p + QStringLiteral("Kind") + KindCases()
                   + QStringLiteral(" ELSE '' END KindName");
        if (z.ZhoHasPath)
            sql += u',' + p + QStringLiteral("Path");
        if (z.ZhoHasAcc)
            sql += u',' + p + QStringLiteral("Acc");
        return sql;
    }
    void GetColumnDefs(QStringList& lines) override
    {
        TGridBuhChart::GetColumnDefs(lines);
        const TBuhSchema& z = BuhZhoSchema();
        const QString width = QString::number(PathWidth() > 0 ? PathWidth() : 30);
        // Each line reads caption;field;width, and the field has to match a name in the select
        // list, here the KindName alias.
        if (z.ZhoHasKind)
            lines << QStringLiteral("Тип;KindName;10");
        if (z.ZhoHasPath)
            lines << QStringLiteral("Счет;Path;") + width;
        if (z.ZhoHasAcc)
            lines << QStringLiteral("Счета;Acc;") + width;
    }

private:
    // Builds the middle of the CASE, one WHEN for each of the kinds 1, 2 and 3. A row whose Kind
    // is null or outside that range gets the empty text of the ELSE branch.
    static QString KindCases()
    {
        QString cases;
        for (int kind = 1; kind <= 3; ++kind)
            cases += QStringLiteral(" WHEN ") + SqlInt(kind) + QStringLiteral(" THEN ") + SqlStr(CashKindName(kind));
        return cases;
    }
};

// Journal-orders and statements: new rows take the workplace and the kind.
class TGridOrvRef : public TGridSpr {
public:
    explicit TGridOrvRef(QWidget* parent = nullptr) : TGridSpr(parent) { setObjectName(QStringLiteral("GridOrvRef")); }
    QString GetSelectSql() override
    {
        return TGridSpr::GetSelectSql() + u',' + Book()->AliasPrefix() + QStringLiteral("Filter");
    }
    void GetColumnDefs(QStringList& lines) override
    {
        TGridSpr::GetColumnDefs(lines);
        // Kind 0 gets the debit caption. Another kind, or a book that is not a TOrvRefClass, gets
        // the credit one.
        const auto* book = dynamic_cast<const TOrvRefClass*>(Book());
        lines << (book && book->GetKind() == 0 ? QStringLiteral("В дебет сч.;Filter;20")
                                               : QStringLiteral("С кредита сч.;Filter;20"));
    }
    void BeforeOperation(int& code, QVariant& key) override
    {
        TGridSpr::BeforeOperation(code, key);
        // Only added rows are filled in, so a copy keeps the Place and Type of its source.
        if (code != kOpAdd || !DataRec())
            return;
        const auto* book = dynamic_cast<const TOrvRefClass*>(Book());
        if (TFldRec* place = DataRec()->FindField(QStringLiteral("Place")))
            place->SetAsString(GetCurPlace());
        // Type is written only when the cast found a book to take the kind from.
        if (TFldRec* type = DataRec()->FindField(QStringLiteral("Type")); type && book)
            type->SetAsInteger(book->GetKind());
    }
};

// Workplaces: new rows are of the accounting group; a copy starts without a code.
class TGridWrp : public TGridSpr {
public:
    explicit TGridWrp(QWidget* parent = nullptr) : TGridSpr(parent) { setObjectName(QStringLiteral("GridWrp")); }
    void BeforeOperation(int& code, QVariant& key) override
    {
        TGridSpr::BeforeOperation(code, key);
        if (!DataRec())
            return;
        // PlaceCodes selects on this same group, so a workplace added here can later be offered in
        // the settings window.
        if (code == kOpAdd)
            if (TFldRec* group = DataRec()->FindField(QStringLiteral("GrpPlace")))
                group->SetAsString(kAccountingPlaceGroup);
        if (code == kOpCopy)
            if (TFldRec* place = DataRec()->FindField(QStringLiteral("place")))
                place->SetAsString(QString());
    }
};

// The book is looked up at each call and not kept, so the command follows a renewed registration.
// An unknown number does nothing.
void OpenBook(int number)
{
    if (TCustomRef* book = RefByNumber(number))
        book->EditCurrent(nullptr, 0);
}

} // namespace

void RegisterBuhWindows()
{
    // Every step replaces what it registers, so a second call renews what a
    // reset of the registry took away instead of being skipped.
    RegisterBuhRefs();
    SetPostingCardEditor(EditPosting);
    // Makes factories for lists that differ only in object name. The lambda keeps just the
    // pointer, which must outlive the registration; the string literals passed below do.
    const auto chart = [](const char* name) {
        return [name](QWidget* owner) -> TFormDataSet* { return new TGridBuhChart(name, owner); };
    };
    InstallBuhEventers();
    RegisterChartWindows();
    RegisterRefListClass(QStringLiteral("TGridBuhGrp"), chart("GridBuhGrp"));
    RegisterRefListClass(QStringLiteral("TGridZho_"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridZho(owner); });
    RegisterRefListClass(QStringLiteral("TGridHbo"), chart("GridHbo"));
    RegisterRefListClass(QStringLiteral("TGridOrvRef"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridOrvRef(owner); });
    RegisterRefListClass(QStringLiteral("TGridWrp"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridWrp(owner); });
    RegisterRefCardClass(QStringLiteral("TFormZho"), [](QWidget* owner) -> TFormRef* { return new TFormZho(owner); });
    RegisterRefCardClass(QStringLiteral("TFormOrv"), [](QWidget* owner) -> TFormRef* { return new TFormOrv(owner); });
    // RefCardClass is evaluated now, so TFormHbo gets the card class registered as TFormRef at
    // this moment and doesn't follow a later change.
    RegisterRefCardClass(QStringLiteral("TFormHbo"), RefCardClass(QStringLiteral("TFormRef")));
    TBuhSection::ShowIniBuh = &ShowIniBuh;
    RegisterPayrollCommand(QStringLiteral("nBuhIni"), [](QWidget*) { ShowIniBuh(); });
    const struct {
        const char* item;
        int number;
    } books[] = {{"nBuhPlan", kPlanRefNumber},   {"nBuhHbo", kHboRefNumber},       {"nBuhZho", kZhoRefNumber},
                 {"nBuhCosgu", kCosguRefNumber}, {"nBuhOrvZho", kOrvZhoRefNumber}, {"nBuhOrvVed", kOrvVedRefNumber},
                 {"nBuhWrp", kWrpRefNumber}};
    for (const auto& b : books) {
        // The command runs long after this loop, so it captures its own copy of the number and not
        // a reference to the array entry.
        const int number = b.number;
        RegisterPayrollCommand(QString::fromLatin1(b.item), [number](QWidget*) { OpenBook(number); });
    }
}
