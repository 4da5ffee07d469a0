/*
 * Provides the lists of calculation places and the card that edits one place. The grids extend the
 * base query with the calculation month and the branch, and use the current row's branch to decide
 * whether it may be changed or deleted. The card moves data in steps: SetupControls fills the
 * month and branch controls from the record, FillUsers loads the check list, CanSave copies the
 * controls back, and ApplyRec stores the record and the checked users in one transaction.
 */
#include "payroll/refs/gui/zpplacewindows.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltselect.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/zpplace.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>

namespace {

// The order matters: both FormatCalcMonth and the card's month box treat the index as the month
// number minus one.
const QStringList& MonthNames()
{
    static const QStringList names = {QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
                                      QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
                                      QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
                                      QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};
    return names;
}

bool IsHeadCouCode(int code)
{
    return code == kCityHeadCou || code == kRegionHeadCou;
}

// The label takes position 0 in the row's layout, so the first control a caller adds stands at
// position 1. The parent owns the row and the row owns the label.
QWidget* PlaceRow(QWidget* parent, const char* name, const QString& caption, QWidget*& label)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QLatin1String(name));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(caption, row);
    layout->addWidget(label);
    return row;
}

} // namespace

// An invalid date gives an empty string, which also keeps month 0 from indexing the list at -1.
// March 2007 takes index 2 and gives "Март 2007".
QString FormatCalcMonth(const QDate& date)
{
    if (!date.isValid())
        return QString();
    return MonthNames().at(date.month() - 1) + u' ' + QString::number(date.year());
}

// --- the list ---

TZpPlaceGrid::TZpPlaceGrid(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("ZpPlaceGrid"));
    // The right to change depends on the row's branch, so the buttons are evaluated again when the
    // current row moves.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
}

// A user of a head branch passes before the data is looked at, even with no current row. For
// others, no data set or no current row means no, and otherwise the right on the row's branch
// decides.
bool TZpPlaceGrid::CanChangeCurrentRow() const
{
    if (IsHeadCouCode(CurCou()))
        return true;
    TLwDataSet* data = GetDataSet();
    if (!data || data->CurrentRow() < 0)
        return false;
    const int reg = data->RowValue(data->CurrentRow(), data->FieldIndex(QStringLiteral("Reg"))).toInt();
    return HasCouRight(reg);
}

// RegName comes from the alias Cou, which exists only through the join added in DoSelectGroup, so
// the two must change together. Reg is selected for CanChangeCurrentRow, which looks it up by
// name.
QString TZpPlaceGrid::GetSelectSql()
{
    const QString p = GetRef()->AliasPrefix();
    return TGridSpr::GetSelectSql() + u',' + p + QStringLiteral("CalcMY,") + p + QStringLiteral("Reg,Cou.Name RegName");
}

void TZpPlaceGrid::DoSelectGroup(QStringList& sql)
{
    TGridSpr::DoSelectGroup(sql);
    // An outer join keeps places whose branch has no row in LwReg; an inner one would drop them
    // from the list.
    sql.append(QStringLiteral("LEFT OUTER JOIN LwReg Cou ON Cou.Id=") + GetRef()->AliasPrefix()
               + QStringLiteral("Reg"));
}

void TZpPlaceGrid::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    // As wide as the branch column of every other list: a branch's name
    // ("Центральный") is longer than ten characters.
    lines.prepend(QStringLiteral("RUZ;RegName;15"));
    lines.append(QStringLiteral("Расчетный период;") + GetRef()->AliasPrefix() + QStringLiteral("CalcMY;20"));
}

void TZpPlaceGrid::CheckEmptyFilter()
{
    // Taken before the base call, so that fields the base adds cannot hide that the filter started
    // empty. A filter that already has fields gets no second branch field, and fltCou_ keeps its
    // value.
    const bool empty = GetFilter()->Count() == 0;
    TGridSpr::CheckEmptyFilter();
    if (empty)
        fltCou_ = AddCouFilter(*GetFilter(), GetRef()->AliasPrefix() + QStringLiteral("Reg"), nullptr,
                               QStringLiteral("FltCou"));
}

void TZpPlaceGrid::BeforeOperation(int& code, QVariant& key)
{
    TGridSpr::BeforeOperation(code, key);
    // The code is tested after the base call, which receives it by reference and can change it. A
    // copy also starts in the user's own branch, not in that of its source.
    if ((code == kOpAdd || code == kOpCopy) && DataRec())
        if (TFldRec* reg = DataRec()->FindField(QStringLiteral("Reg")))
            reg->SetAsInteger(CurCou());
}

void TZpPlaceGrid::AfterCard(bool result, int code)
{
    TGridSpr::AfterCard(result, code);
    if (result)
        ResetUserPlaces();
}

void TZpPlaceGrid::DataSetOpened()
{
    TGridSpr::DataSetOpened();
    // The formatter changes the shown text only; the field keeps its date. A data set of another
    // type, or one without the column, is left as it is.
    if (auto* query = dynamic_cast<TLwQuery*>(GetDataSet()))
        if (query->FieldIndex(QStringLiteral("CalcMY")) >= 0)
            query->SetOnGetText(QStringLiteral("CalcMY"), [](const TLwField& field, QString& text, bool) {
                text = field.IsNull() ? QString() : FormatCalcMonth(field.AsDateTime().ToQDate());
            });
}

void TZpPlaceGrid::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridSpr::ActionStateChanging(action, enabled);
    // This step can only take a permission away: an action the base has disabled stays disabled.
    // With no rows there is no branch to test, so the base's answer stands.
    if (!enabled || !HasRows())
        return;
    const QString name = action->objectName();
    if (name == QStringLiteral("BtnChange") || name == QStringLiteral("BtnDelete"))
        enabled = CanChangeCurrentRow();
}

TZpPlaceSelGrid::TZpPlaceSelGrid(QWidget* parent) : TZpPlaceGrid(parent)
{
    setObjectName(QStringLiteral("ZpPlaceSelGrid"));
}

// The caller's set is ignored on purpose of the list being for choosing: whatever is passed, the
// same four operations are set.
void TZpPlaceSelGrid::SetOperations(const TActionSet&)
{
    TActionSet ops;
    for (int op : {kOpSelect, kOpFilter, kOpSort, kOpRefresh})
        ops.set(op);
    TZpPlaceGrid::SetOperations(ops);
}

QString TZpPlaceSelGrid::GetWhere()
{
    QString where = TZpPlaceGrid::GetWhere();
    // The switch is read each time the condition is built, so a change to it takes effect with the
    // next query.
    if (PlaceChoiceByBranch())
        AppendAnd(where, PlaceBranchCond(GetRef()->AliasPrefix()));
    return where;
}

TCommonPlaceGrid::TCommonPlaceGrid(QWidget* parent) : TZpPlaceGrid(parent)
{
    setObjectName(QStringLiteral("CommonPlaceGrid"));
}

QString TCommonPlaceGrid::GetSelectSql()
{
    // The column definition below refers to this field by the name Type, so the two have to stay
    // in step.
    return TZpPlaceGrid::GetSelectSql() + u',' + GetRef()->AliasPrefix() + QStringLiteral("Type");
}

void TCommonPlaceGrid::GetColumnDefs(QStringList& lines)
{
    TZpPlaceGrid::GetColumnDefs(lines);
    lines.append(QStringLiteral("Тип;Type;20"));
}

// --- the card ---

TZpPlaceForm::TZpPlaceForm(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("ZpPlaceForm"));
    // The rows are placed only if the base card's body has a box layout; the controls themselves
    // are created in either case, so the other methods can use them.
    auto* body = qobject_cast<QBoxLayout*>(Body()->layout());
    QWidget* label = nullptr;

    QWidget* period = PlaceRow(Body(), "PPeriod", QStringLiteral("Расчетный период"), label);
    eMonth_ = new QComboBox(period);
    eMonth_->setObjectName(QStringLiteral("EMonth"));
    eMonth_->addItems(MonthNames());
    eYear_ = new QSpinBox(period);
    eYear_->setObjectName(QStringLiteral("EYear"));
    eYear_->setRange(1990, 2100);
    period->layout()->addWidget(eMonth_);
    period->layout()->addWidget(eYear_);

    QWidget* ruz = PlaceRow(Body(), "PRuz", QStringLiteral("RUZ"), label);
    eRuz_ = new QComboBox(ruz);
    eRuz_->setObjectName(QStringLiteral("ERuz"));
    ruz->layout()->addWidget(eRuz_);
    // Position 1 is the combo box, after the label, so the box takes the spare width.
    static_cast<QHBoxLayout*>(ruz->layout())->setStretch(1, 1);

    auto* usersLabel = new QLabel(QStringLiteral("Доступ пользователей"), Body());
    usersLabel->setObjectName(QStringLiteral("LUsers"));
    users_ = new QListWidget(Body());
    users_->setObjectName(QStringLiteral("Users"));
    if (body) {
        body->addWidget(period);
        body->addWidget(ruz);
        body->addWidget(usersLabel);
        body->addWidget(users_, 1);
    }
}

void TZpPlaceForm::SetRef(TCustomRef* book)
{
    TFormRef::SetRef(book);
    // The users are read from the database, so both the reference and the record must be present.
    // SetupControls does not touch the check marks, so calling it again keeps what the user has
    // ticked.
    if (Book && GetRec())
        FillUsers();
}

void TZpPlaceForm::SetupControls()
{
    TFormRef::SetupControls();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    // A place without a calculation month is offered the current one.
    QDate month = Today().ToQDate();
    if (TFldRec* calc = rec->FindField(QStringLiteral("CalcMY")); calc && !calc->IsNull())
        month = calc->GetAsDateTime().ToQDate();
    eMonth_->setCurrentIndex(month.month() - 1);
    eYear_->setValue(month.year());
    const TFldRec* reg = rec->FindField(QStringLiteral("Reg"));
    const int code = reg ? reg->GetAsInteger() : 0;
    eRuz_->clear();
    for (const QString& line : CouLookupItems(code, 1, false, false, true)) {
        // Each line is "name;code". Cutting at the last ";" keeps a name that itself contains one
        // whole: "А;Б;3" gives the text "А;Б" and the code 3.
        const qsizetype cut = line.lastIndexOf(u';');
        eRuz_->addItem(line.left(cut), line.mid(cut + 1).toInt());
    }
    // findData returns -1 for a code that is not in the list; qMax turns that into the first
    // entry, so the box is not left without a choice.
    eRuz_->setCurrentIndex(qMax(0, eRuz_->findData(code)));
}

// Lists the users unticked first, then ticks those who have access to the stored place. The user's
// code travels in the item's UserRole, which is where CheckedUsers reads it.
void TZpPlaceForm::FillUsers()
{
    users_->clear();
    TLwQuery query(GetRec()->DatabaseName());
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT"), QStringLiteral("UsrCode, ShrName"), QStringLiteral("FROM UsrList"),
                   QStringLiteral("ORDER BY ShrName")});
    {
        TQueryCloser closer(query);
        // The inner block ends the closer's life before PlaceUsers takes the same query object for
        // its own statement.
        for (query.First(); !query.Eof(); query.Next()) {
            auto* item = new QListWidgetItem(query.Field(1).AsString().trimmed(), users_);
            item->setData(Qt::UserRole, query.Field(0).AsInteger());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    const TFldRec* key = GetRec()->FindField(QStringLiteral("KeyPlc"));
    // A place without a key has no stored users yet, so the list stays unticked.
    if (!key || key->GetAsInteger() == 0)
        return;
    const QList<int> granted = PlaceUsers(query, key->GetAsInteger());
    for (int i = 0; i < users_->count(); ++i)
        if (granted.contains(users_->item(i)->data(Qt::UserRole).toInt()))
            users_->item(i)->setCheckState(Qt::Checked);
}

QList<int> TZpPlaceForm::CheckedUsers() const
{
    QList<int> codes;
    for (int i = 0; i < users_->count(); ++i)
        if (users_->item(i)->checkState() == Qt::Checked)
            codes.append(users_->item(i)->data(Qt::UserRole).toInt());
    return codes;
}

// Month and branch reach the record here, so this has to run before the record is written. Outside
// the edit modes the record is not touched. The month is stored as its first day: "Март" and 2007
// become 1 March 2007.
bool TZpPlaceForm::CanSave()
{
    if (!TFormRef::CanSave())
        return false;
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    if (TFldRec* calc = rec->FindField(QStringLiteral("CalcMY")))
        calc->SetAsDateTime(TDateTime::FromDate(eYear_->value(), eMonth_->currentIndex() + 1, 1));
    if (TFldRec* reg = rec->FindField(QStringLiteral("Reg")))
        reg->SetAsInteger(eRuz_->currentData().toInt());
    return true;
}

bool TZpPlaceForm::ApplyRec(int state, TTableRec* rec)
{
    // Without a database binding or a record only the base step runs, and the users are not
    // stored.
    if (!DbBound || !rec)
        return TFormRef::ApplyRec(state, rec);
    // The place and its users are one change: a failure leaves both as
    // they were.
    PgTransaction transaction(rec->GetDatabase()->Connection());
    // Returning here leaves the transaction without a Commit, as does the catch branch below.
    if (!TFormRef::ApplyRec(state, rec))
        return false;
    // Read after the base has written the record, so that a key assigned during the write is the
    // one the users are attached to.
    const int key = rec->FieldByName(QStringLiteral("KeyPlc"))->GetAsInteger();
    const bool keepsUsers = Mode() == kOpAdd || Mode() == kOpChange || Mode() == kOpCopy;
    TLwQuery query(rec->DatabaseName());
    try {
        // In modes other than adding, changing and copying, such as deletion, an empty list is
        // passed and the ticks in the card do not count. An error here or in Commit is shown and
        // reported as false, so the card learns that nothing was saved.
        SetPlaceUsers(query, key, keepsUsers ? CheckedUsers() : QList<int>());
        transaction.Commit();
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}
