/*
 * Supplies the windows of several simple books: a list for choosing employees, a list and card of
 * document kinds, and a calendar list. The employee list spreads one query over several overrides:
 * GetSelectSql names fields of tables joined in DoSelectGroup, and GetColumnDefs shows them, so
 * the aliases must agree across all three. The document kind windows adapt to whether the record
 * has the Frmt field. RegisterSimpleBookWindows makes the classes known by name, together with the
 * medical book windows.
 */
#include "payroll/refs/gui/simplebookwindows.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/queryutils.h"
#include "libmain/filter/dbflt.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/gui/formzpclnd.h"
#include "payroll/refs/gui/medbookwindows.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/refs/zpfilters.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

// Null when the grid's book is of another class, which the callers test for.
TSimpleEmpClass* EmpBook(const TGridSpr& grid)
{
    return dynamic_cast<TSimpleEmpClass*>(grid.Book());
}

} // namespace

// --- employees ---

TSmpEmpGrid_::TSmpEmpGrid_(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("SmpEmpGrid"));
}

void TSmpEmpGrid_::SetOperations(const TActionSet& operations)
{
    TActionSet ops;
    // Keeps the requested operations that do not change data and adds selection even when it was
    // not asked for. A request for add, delete and sort thus becomes select and sort.
    for (int op : {kOpSelect, kOpFilter, kOpSort, kOpRefresh})
        if (operations.test(op) || op == kOpSelect)
            ops.set(op);
    TGridSpr::SetOperations(ops);
}

bool TSmpEmpGrid_::ShowsPlaces() const
{
    return CurCou() == kCityHeadCou;
}

bool TSmpEmpGrid_::HasAccount() const
{
    // -1 means not asked yet. The database is asked once per grid and the answer kept, since both
    // the field list and the column list need it.
    if (hasAccount_ < 0)
        hasAccount_ =
            ColumnExists(Book()->GetDatabaseName(), QStringLiteral("ZpEmp"), QStringLiteral("Account")) ? 1 : 0;
    return hasAccount_ == 1;
}

QString TSmpEmpGrid_::GetSelectSql()
{
    const QString p = Book()->AliasPrefix();
    QString sql = TGridSpr::GetSelectSql() + QStringLiteral(",Sbd.name SbdName,g.Shifr Grp,VO.Name VOName,") + p
                  + QStringLiteral("enddate");
    if (HasAccount())
        sql += u',' + p + QStringLiteral("Account");
    // The place and branch are selected in every branch, although ShowsPlaces decides whether
    // their columns appear.
    sql += QStringLiteral(",Plc.Name PlcName,Plc.Reg,Reg.Name RegName");
    return sql;
}

void TSmpEmpGrid_::DoSelectGroup(QStringList& sql)
{
    TGridSpr::DoSelectGroup(sql);
    const QString p = Book()->AliasPrefix();
    // Outer joins keep employees who have no group, payment system, subdivision or place. RefWithC
    // is joined twice under different aliases, and Reg must follow Plc because its condition uses
    // it.
    sql << QStringLiteral("LEFT OUTER JOIN RefWithC g ON g.Code=") + p + QStringLiteral("GrpCode")
        << QStringLiteral("LEFT OUTER JOIN RefWithC VO ON VO.Code=") + p + QStringLiteral("VidOpl")
        << QStringLiteral("LEFT OUTER JOIN subdivision Sbd ON Sbd.KeySbd=") + p + QStringLiteral("Podr")
        << QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=") + p + QStringLiteral("Place")
        << QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg");
}

void TSmpEmpGrid_::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    lines << QStringLiteral("Группа;Grp;10") << QStringLiteral("Подразделение;SbdName;50")
          << QStringLiteral("Система оплаты;VOName;20") << QStringLiteral("Дата увольнения;enddate;10");
    if (HasAccount())
        lines << QStringLiteral("Лицевой счет;Account;15");
    if (ShowsPlaces())
        lines << QStringLiteral("Место;PlcName;20") << QStringLiteral("RUZ;RegName;15");
}

QString TSmpEmpGrid_::GetWhere()
{
    QString where = TGridSpr::GetWhere();
    // The book's own condition is added to that of the base, so a list opened with another book
    // simply goes without it.
    if (const TSimpleEmpClass* book = EmpBook(*this))
        AppendAnd(where, book->OwnCond(false));
    return where;
}

void TSmpEmpGrid_::CheckEmptyFilter()
{
    TDBFlt* filter = GetFilter();
    // A filter that already has fields is left alone, so the user's settings are not overwritten
    // and the fields are not added twice.
    if (filter->Count() > 0)
        return;
    const TSimpleEmpClass* book = EmpBook(*this);
    empFilter_ = new TZpEmpFilter(*filter);
    empFilter_->FltEmpCode()->SetUsrEdit(false);
    // 0 means no current subdivision, and the field then stays without a value.
    if (const int podr = GetCurrentPodr(); podr != 0)
        empFilter_->FltSbd()->SetValue(podr);
    placeFilter_ = AddPlaceFilter(*filter, nullptr, QStringLiteral("FltPlace"), false,
                                  (book ? book->AliasPrefix() : QString()) + QStringLiteral("Place"));
    // The current place is the ready value; it binds only where the user
    // may not leave it.
    const bool free = (book && book->AllPlaces) || CurCou() == GetHeadCouCode();
    // With current place 7, a free user gets 7 filled in but switched off, and others get it
    // switched on and locked by SetUsrEdit below. With place 0 no value is set at all.
    if (const int place = ZpCurrent().CurPlaceCode; place != 0) {
        placeFilter_->SetValue(place);
        placeFilter_->SetIsOn(!free);
    }
    placeFilter_->SetUsrEdit(free);
    // Filters on the alias Plc, so it relies on the join made in DoSelectGroup.
    AddCouFilter(*filter, QStringLiteral("Plc.Reg"), nullptr, QStringLiteral("FltCou"));
}

// --- document kinds ---

TGridEmpDocForm::TGridEmpDocForm(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridEmpDocForm"));
}

QString TGridEmpDocForm::GetSelectSql()
{
    QString sql = TGridSpr::GetSelectSql();
    // The field is named only if the book's record has it, since a query naming a column the table
    // lacks would fail. GetColumnDefs makes the same test.
    if (Book()->Rec && Book()->Rec->FindField(QStringLiteral("Frmt")))
        sql += QStringLiteral(",Frmt");
    return sql;
}

void TGridEmpDocForm::GetColumnDefs(QStringList& lines)
{
    // Replaces the list instead of adding to it: the base columns are not wanted here, and the
    // base is not called.
    lines = QStringList{QStringLiteral("Код;Shifr;10"), QStringLiteral("Наименование;Name;40")};
    if (Book()->Rec && Book()->Rec->FindField(QStringLiteral("Frmt")))
        lines << QStringLiteral("Формат;Frmt;30");
}

TIncEmpDocForm::TIncEmpDocForm(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("IncEmpDocForm"));
    auto* notesLabel = new QLabel(QStringLiteral("Примечания"), Body());
    notes_ = new QPlainTextEdit(Body());
    notes_->setObjectName(QStringLiteral("fmeAbtName"));
    pFrmt_ = new QWidget(Body());
    pFrmt_->setObjectName(QStringLiteral("pFrmt"));
    auto* row = new QHBoxLayout(pFrmt_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Формат"), pFrmt_));
    eFrmt_ = new TRefFieldEdit(pFrmt_);
    eFrmt_->setObjectName(QStringLiteral("EFrmt"));
    eFrmt_->FieldName = QStringLiteral("Frmt");
    eFrmt_->Required = false;
    row->addWidget(eFrmt_, 1);
    help_ = new QLabel(QStringLiteral("L-лат.буква, R-рус.буква, S-рус/лат буква, N-цифра,\r\nостальные символы - на "
                                      "полное соответствие с символом"),
                       Body());
    help_->setObjectName(QStringLiteral("LFrmtHelp"));
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout())) {
        body->addWidget(notesLabel);
        body->addWidget(notes_, 1);
        body->addWidget(pFrmt_);
        body->addWidget(help_);
    }
}

void TIncEmpDocForm::SetupControls()
{
    TFormRef::SetupControls();
    TTableRec* rec = GetRec();
    const bool hasFormat = rec && rec->FindField(QStringLiteral("Frmt"));
    pFrmt_->setVisible(hasFormat);
    help_->setVisible(hasFormat);
    if (hasFormat)
        eFrmt_->BindTableRec(rec);
    // The notes box is not tied to a record field, so its text is brought in here by hand and
    // written back in CanSave.
    const TFldRec* codes = rec ? rec->FindField(QStringLiteral("Codes")) : nullptr;
    notes_->setPlainText(codes ? codes->GetAsString() : QString());
    notes_->setReadOnly(!InModeSet(Mode(), TModeSet::Edit));
}

bool TIncEmpDocForm::CanSave()
{
    TTableRec* rec = GetRec();
    // The kind is set before the base check, so the check already sees a complete new record.
    if (rec && (Mode() == kOpAdd || Mode() == kOpCopy))
        if (TFldRec* kind = rec->FindField(QStringLiteral("Kind")))
            kind->SetAsInteger(kEmpDocKind);
    if (!TFormRef::CanSave())
        return false;
    // The notes reach the record only after the base check has passed and only in an editing mode,
    // so viewing or deleting leaves Codes as it was.
    if (rec && InModeSet(Mode(), TModeSet::Edit))
        if (TFldRec* codes = rec->FindField(QStringLiteral("Codes")))
            codes->SetAsString(notes_->toPlainText());
    return true;
}

// --- calendars ---

TGridRefClnd::TGridRefClnd(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridRefClnd"));
}

TCardClass TGridRefClnd::GetCardClass(int code) const
{
    // The operation makes no difference: the same calendar card serves them all.
    Q_UNUSED(code);
    return [](QWidget* owner) -> QDialog* { return new TFormZpClnd(nullptr, owner); };
}

void RegisterSimpleBookWindows()
{
    RegisterMedBookWindows();
    RegisterRefListClass(QStringLiteral("TSmpEmpGrid_"),
                         [](QWidget* owner) -> TFormDataSet* { return new TSmpEmpGrid_(owner); });
    RegisterRefListClass(QStringLiteral("TGridRefClnd"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridRefClnd(owner); });
    RegisterRefListClass(QStringLiteral("TGridEmpDocForm"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridEmpDocForm(owner); });
    RegisterRefCardClass(QStringLiteral("TIncEmpDocForm"),
                         [](QWidget* owner) -> TFormRef* { return new TIncEmpDocForm(owner); });
}
