/*
 * Lists the payroll documents of one kind and drives the cards that add, change and delete them.
 * SetKind chooses the kind, which then steers the caption, the SQL condition, the card that
 * CreateCardForm builds and the refusals asked for in BeforeOperation. The SELECT of PrepareQuery
 * sets the aliases Dc, Plc and Reg that the filter fields, GetWhere and the column definitions
 * rely on. Step-by-step entry is an ordinary add run under a flag, which makes CreateCardForm
 * return a wizard. Free functions at the end open such a list from the main window's commands.
 */
#include "payroll/work/gui/griddocs.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/formdocs.h"
#include "payroll/work/gui/formdocsinput.h"
#include "payroll/work/gui/formdocszdn.h"
#include "payroll/work/gui/formorderdocs.h"
#include "payroll/work/gui/formwizadmittance.h"
#include "payroll/work/gui/formwizchangechar.h"
#include "payroll/work/gui/formwizdismissal.h"
#include "payroll/work/gui/kindlist.h"
#include "payroll/work/gui/listfilterfields.h"
#include "payroll/work/orderdocs.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QScopeGuard>
#include <QToolBar>

namespace {

constexpr int kStepButtonTag = 1000;

// The kinds for which CreateCardForm has a wizard branch. Keep the two in step: a kind admitted
// here without a branch there would show the button but open the plain card.
bool StepKind(int kind)
{
    return kind == kDocAdmittance || kind == kDocDismissal || kind == kDocChangeChar;
}

} // namespace

TGridDocs::TGridDocs(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridDocs"));
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = QStringLiteral("ZpDocs");
    // An order changed in a card is locked for the others until it is saved.
    DocLocking = true;
    // The same set serves as the operations offered and as the rights; SetKind later takes adding
    // away for transfers.
    TActionSet ops;
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort})
        ops.set(op);
    SetOperations(ops);
    SetRights(ops);
    DefaultOrderBy = QStringLiteral("Dc.RegDate DESC,Dc.RegNum");
    AddFilterFields();

    btnStep_ = new QAction(QStringLiteral("Пошаговый ввод"), this);
    btnStep_->setObjectName(QStringLiteral("BtnStep"));
    btnStep_->setData(kStepButtonTag);
    DMBmp().SetItemImage(btnStep_, 14);
    // The step button goes in front of the bar's first action. With an empty bar the null position
    // makes insertAction append it.
    const QList<QAction*> bar = ButtonBar()->actions();
    ButtonBar()->insertAction(bar.isEmpty() ? nullptr : bar.first(), btnStep_);
    connect(btnStep_, &QAction::triggered, this, &TGridDocs::RunStepByStep);
    // Change and delete follow the rights on the current row.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
}

void TGridDocs::AddFilterFields()
{
    GetFilter()->Title = QStringLiteral("Фильтр приказов");
    // Kept in a public member because a caller may fill in the number before the list opens; the
    // other plain fields are reached through the filter alone.
    FltRegNum = AddListFilterField<TFltString>(this, "FltRegNum", QStringLiteral("№"), QStringLiteral("Dc.RegNum"));
    auto* regDate =
        AddListFilterField<TFltDate>(this, "FltRegDate", QStringLiteral("Дата"), QStringLiteral("Dc.RegDate"));
    regDate->SetZoomed(true);
    AddListFilterField<TFltDate>(this, "FltBegDate", QStringLiteral("Начало"), QStringLiteral("Dc.BegDate"));
    AddListFilterField<TFltDate>(this, "FltEndDate", QStringLiteral("Окончание"), QStringLiteral("Dc.EndDate"));
    AddListFilterField<TFltString>(this, "FltComm", QStringLiteral("Комментарий"), QStringLiteral("Dc.Comm"));
    // The branch field writes no condition of its own: GetWhere applies it
    // through the branch rules.
    const TPlaceCouFields placeCou =
        AddPlaceCouFields(this, QStringLiteral("Место расчета"), QStringLiteral("Dc.Place"));
    fltPlace_ = placeCou.Place;
    fltCou_ = placeCou.Cou;
}

// Repeating the present kind does nothing. As kind_ starts at -1, the first call with a real kind
// always goes through. It sets the caption and the subtype and does not reread rows, so call it
// before the list is executed.
void TGridDocs::SetKind(int kind)
{
    if (kind == kind_)
        return;
    kind_ = kind;
    SetBaseCaption(GetDocKindCaption(kind, false));
    setWindowTitle(BaseCaption());
    SetSubType(QString::number(kind));
    // Transfers are not added from this list, so the add operation is taken out of the set.
    if (kind == kDocTransfer) {
        TActionSet ops = GetOperations();
        ops.reset(kOpAdd);
        SetOperations(ops);
    }
    UpdateStepButton();
}

void TGridDocs::UpdateStepButton()
{
    // The rights are applied while the list is being built, before the button.
    if (!btnStep_)
        return;
    // The button is another way to add, so it shows only while the add action is both visible and
    // available, and only for a kind that has a wizard.
    const QAction* add = FindActionByOperation(kOpAdd);
    btnStep_->setVisible(add && add->isVisible() && IsActionAvailable(const_cast<QAction*>(add)) && StepKind(kind_));
}

void TGridDocs::ApplyRights()
{
    TGridTools::ApplyRights();
    UpdateStepButton();
}

// Runs the normal add with stepByStep_ raised. CreateCardForm reads the flag while RunAction is
// working, and the guard lowers it on every way out, an exception included, so the next plain add
// gets the plain card.
void TGridDocs::RunStepByStep()
{
    stepByStep_ = true;
    const auto clear = qScopeGuard([this] { stepByStep_ = false; });
    RunAction(kOpAdd, false);
}

// The outer joins keep a document whose place or branch is not found. Plc.Reg is selected for
// CurrentRowChangeable as well, which reads it from the current row as "Reg".
void TGridDocs::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{QStringLiteral("SELECT"),
                      QStringLiteral("  Dc.*, Plc.Name PlcName,"),
                      QStringLiteral("  Plc.Reg, Reg.Name RegName"),
                      QStringLiteral("FROM ZpDocs Dc"),
                      QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Dc.Place"),
                      QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

// Joins the restrictions that apply with AND. For a branch other than the head, with place 5, kind
// 3, no template and nothing from the branch rules or the filter, the result is "Dc.Place=5 AND
// Dc.Kind=3". Empty parts are left out, since one would leave a dangling AND.
QString TGridDocs::GetWhere()
{
    QStringList parts;
    if (CurCou() != GetHeadCouCode())
        parts << QStringLiteral("Dc.Place=") + SqlInt(ZpCurrent().CurPlaceCode);
    const QString cou = MakeCouWhere(QString(), CurCou(), fltCou_, QStringLiteral("Plc.Reg"));
    if (!cou.isEmpty())
        parts << cou;
    // The starting value -1 means that no kind is set and gives no condition.
    if (kind_ > 0)
        parts << QStringLiteral("Dc.Kind=") + SqlInt(kind_);
    if (ItemCode != 0)
        parts << QStringLiteral("Dc.ItemCode=") + SqlInt(ItemCode);
    const QString own = TGridTools::GetWhere();
    if (!own.isEmpty())
        parts << own;
    return parts.join(QStringLiteral(" AND "));
}

// Each line is caption;field;width. The place and branch columns are added for the city head
// branch alone.
void TGridDocs::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("№;Dc.RegNum;10"),         QStringLiteral("Дата;Dc.RegDate;10"),
                        QStringLiteral("Начало;Dc.BegDate;10"),   QStringLiteral("Окончание;Dc.EndDate;10"),
                        QStringLiteral("Комментарий;Dc.Comm;80"), QStringLiteral("Расч.период;Dc.CalcMY;8")};
    if (CurCou() == kCityHeadCou)
        lines << QStringLiteral("Место;PlcName;20") << QStringLiteral("RUZ;RegName;15");
}

void TGridDocs::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    // Shows the calculation month without its day: 01.03.2024 reads "03.2024". A zero or invalid
    // date, and text asked for other than display, keep what the query supplied.
    query->SetOnGetText(QStringLiteral("CalcMY"), [](const TLwField& field, QString& text, bool displayText) {
        const TDateTime month = field.AsDateTime();
        const QDate date = month.ToQDate();
        if (displayText && !month.IsZero() && date.isValid())
            text = date.toString(QStringLiteral("MM.yyyy"));
    });
}

std::unique_ptr<TTableRec> TGridDocs::CreateDataRecord()
{
    return std::make_unique<TZpDocsRec>(qSelect()->DatabaseName());
}

// Picks the window for the operation and the kind. The wizards take the data record by reference,
// so without a record the choice falls through to the plain card. An unknown kind gives null,
// which RunCard treats as not accepted.
QDialog* TGridDocs::CreateCardForm(int code)
{
    // "Пошаговый ввод" of an admittance hires through its wizard; the other
    // kinds' orders are entered in the plain card.
    if (code == kOpAdd && stepByStep_ && kind_ == kDocAdmittance && DataRec())
        return new TFormWizAdmittance(*DataRec());
    if (code == kOpAdd && stepByStep_ && kind_ == kDocDismissal && DataRec())
        return new TFormWizDismissal(*DataRec());
    if (code == kOpAdd && stepByStep_ && kind_ == kDocChangeChar && DataRec())
        return new TFormWizChangeChar(*DataRec());
    switch (kind_) {
    case kDocAdmittance:
    case kDocDismissal:
    case kDocTransfer:
    case kDocChangeChar:
        return new TFormOrderDocs();
    // Passes on the employee list's condition, so that the card offers the employees of the list
    // it was opened from.
    case kDocInputByTemplate: {
        auto* card = new TFormDocsInput();
        card->HostWhere = HostWhere;
        return card;
    }
    case kDocTaskInput:
        return new TFormDocsZdn();
    default:
        return nullptr;
    }
}

bool TGridDocs::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return card && RunModal(*card) == QDialog::Accepted;
}

// An empty message means no objection and leaves the operation as it was. Otherwise code becomes
// kOpNone, which is how the operation is stopped. The lock is released before the message is
// shown, so the order is not held while the clerk reads it.
bool TGridDocs::Refuse(const QString& message, int& code)
{
    if (message.isEmpty())
        return false;
    // The list locked the order for the change or deletion it now refuses.
    UnlockDocument();
    ShowMessage(message);
    code = kOpNone;
    return true;
}

// The base goes first, as it may itself cancel the operation; then, or without a record, nothing
// more is checked. Adding fills the new record, while deleting and changing ask whether the
// document allows it.
void TGridDocs::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec || code == kOpNone)
        return;
    const auto intOf = [rec](const char* name) { return rec->FieldByName(QLatin1String(name))->GetAsInteger(); };
    if (code == kOpAdd) {
        // The record is initialised before the comment is composed, because the comment takes
        // CalcMY from that record.
        InitDocRecord(*rec, kind_, ItemCode);
        if (kind_ == kDocInputByTemplate) {
            TLwQuery query(qSelect()->DatabaseName());
            rec->FieldByName(QStringLiteral("Comm"))
                ->SetAsString(ComposeInputDocComment(query, ItemCode,
                                                     rec->FieldByName(QStringLiteral("CalcMY"))->GetAsDateTime()));
        }
        return;
    }
    if (code == kOpDelete) {
        TLwQuery query(qSelect()->DatabaseName());
        Refuse(DocDeleteRefusal(query, intOf("Kind"), intOf("ID")), code);
    } else if (code == kOpChange) {
        Refuse(DocChangeRefusal(intOf("Kind"), rec->FieldByName(QStringLiteral("CalcMY"))->GetAsDateTime(),
                                ZpCurrent().CurCalcMY),
               code);
    }
}

// A row may be changed when its place is the user's current one and the user has the right to its
// branch. An empty list has no row to judge and gives false.
bool TGridDocs::CurrentRowChangeable() const
{
    if (!HasRows())
        return false;
    const TLwDataSet* rows = GetDataSet();
    if (rows->FieldValue(QStringLiteral("Place")).toInt() != ZpCurrent().CurPlaceCode)
        return false;
    return HasCouRight(rows->FieldValue(QStringLiteral("Reg")).toInt());
}

// Only narrows what the base allows: an action already disabled stays so. The scrolled signal
// connected in the constructor repeats this check for each new current row.
void TGridDocs::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    if (!enabled)
        return;
    const int op = TagOperation(ActionTag(action));
    if (op == kOpChange || op == kOpDelete)
        enabled = CurrentRowChangeable();
}

void ShowDocList(QWidget* mainForm, int kind)
{
    // An open list is reused only if it shows the same kind without a template. One opened for a
    // single template has a non-zero ItemCode and is left alone.
    ShowKindList<TGridDocs>(mainForm, kind,
                            [kind](TGridDocs* open) { return open->Kind() == kind && open->ItemCode == 0; });
}

// Ties the main window's command names to document kinds. Documents by template have no entry
// here, as their list also needs an ItemCode.
void RegisterDocCommands()
{
    RegisterKindCommands({{"nDocAdmittance", kDocAdmittance},
                          {"nDocMove", kDocTransfer},
                          {"nDocChar", kDocChangeChar},
                          {"nDocDismissal", kDocDismissal},
                          {"nOrdInp", kDocTaskInput}},
                         ShowDocList);
}
