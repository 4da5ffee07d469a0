/*
 * Serves two reference books, employees and materially responsible persons, from the one Employee
 * table. SetupColumns notes which optional columns the opened record has, and the methods that
 * build names, search texts and lookup conditions branch on those flags, so it must run before
 * them. With a FIO column they mostly defer to TGrpRefClass; with separate name parts they go
 * through SqlFullName.
 */
#include "libmain/refs/books/empref.h"

#include "libmain/records/fldrec.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/rights/usrrights.h"
#include "libmain/util/sqltext.h"

namespace {

const QString kEmpTable = QStringLiteral("Employee");
TEmpEventerMaker empEventerMaker;

bool RecHas(const TTableRec* rec, const QString& column)
{
    return rec && rec->FindField(column);
}

QString FieldText(const TTableRec* rec, const QString& column)
{
    const TFldRec* field = rec ? rec->FindField(column) : nullptr;
    return field ? field->GetAsString().trimmed() : QString();
}

} // namespace

TEmpRefRec::TEmpRefRec(const QString& databaseName) : TTableRec(databaseName, kEmpTable)
{
    // The base constructor has already opened the table, so FindField sees its real columns; when
    // neither key column exists, the keys stay as that constructor left them.
    if (FindField(QStringLiteral("keyemp")))
        SetKeys(QStringLiteral("keyemp"), QStringLiteral("keyemp"));
    else if (FindField(QStringLiteral("ID")))
        SetKeys(QStringLiteral("ID"), QString());
}

bool& EmpUsesTabNum()
{
    // One flag for the whole program, handed out by reference: SetupColumns clears it on meeting a
    // table without tabnum, and nothing here sets it again.
    static bool uses = true;
    return uses;
}

TEmpRefClass::TEmpRefClass(TRefListClass* list) : TGrpRefClass(list)
{
    TreeFormClass = QStringLiteral("TGridTreePath");
    CardFormClass = QStringLiteral("TFormEmp");
    ListFormClass = QStringLiteral("TGridEmpRef");
    MultiSelect = true;
}

void TEmpRefClass::ReadRights(TUsrRights& rights)
{
    TGrpRefClass::ReadRights(rights);
    // Cleared first, so that actions from an earlier reading do not survive when the new rights
    // lack this entry.
    OutsideActions.reset();
    if (const TUsrRight* right =
            rights.FindRight(QStringLiteral("Справочники"), QStringLiteral("Сторонние сотрудники")))
        OutsideActions = RightToActions(right);
}

TTableRec* TEmpRefClass::CreateRec()
{
    return new TEmpRefRec(GetDatabaseName());
}

void TEmpRefClass::SetupColumns()
{
    TGrpRefClass::SetupColumns();
    MapColumn(QStringLiteral("del"), QStringLiteral("del"));
    HasFlgRsp = RecHas(Rec.get(), QStringLiteral("FlgRsp"));
    HasFIO = RecHas(Rec.get(), QStringLiteral("FIO"));
    HasWhoseType = RecHas(Rec.get(), QStringLiteral("WhoseType"));
    if (HasFIO) {
        MapColumn(QStringLiteral("name"), QStringLiteral("FIO"));
        SetColumnCaption(QStringLiteral("name"), QStringLiteral("Ф.И.О."));
    } else {
        MapColumn(QStringLiteral("name"), QStringLiteral("family"));
        SetColumnCaption(QStringLiteral("name"), QStringLiteral("Фамилия"));
    }
    if (RecHas(Rec.get(), QStringLiteral("tabnum"))) {
        MapColumn(QStringLiteral("shifr"), QStringLiteral("tabnum"));
        SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Таб.номер"));
    } else {
        EmpUsesTabNum() = false;
    }
    Alias = QStringLiteral("emp");
}

QString TEmpRefClass::GetRecName() const
{
    if (HasFIO)
        return TGrpRefClass::GetRecName();
    // Empty parts are left out, so no double spaces appear: family "Иванов", name "Иван" and a
    // blank patronymic give "Иванов Иван".
    QStringList parts;
    for (const QString& text : {RoleText(QStringLiteral("name")), FieldText(Rec.get(), QStringLiteral("Name")),
                                FieldText(Rec.get(), QStringLiteral("Patronymic"))})
        if (!text.trimmed().isEmpty())
            parts.append(text.trimmed());
    return parts.join(u' ');
}

QString TEmpRefClass::GetNameExpr() const
{
    if (HasFIO)
        return TGrpRefClass::GetNameExpr();
    QString text;
    GetDisplayText(QString(), AliasPrefix(), text);
    return text;
}

QString TEmpRefClass::GetNameTitle() const
{
    return HasFIO ? TGrpRefClass::GetNameTitle() : QStringLiteral("Ф.И.О.");
}

void TEmpRefClass::ActiveCond(QString& text) const
{
    TGrpRefClass::ActiveCond(text);
    // A null WhoseType counts as 0, so such rows stay among the active ones, while a row with 1
    // drops out.
    if (HasWhoseType)
        AppendAnd(text, QStringLiteral("COALESCE(") + AliasPrefix() + QStringLiteral("WhoseType,0)=0"));
}

bool TEmpRefClass::LookupByShifr() const
{
    return EmpUsesTabNum() && HasColumn(QStringLiteral("shifr"));
}

void TEmpRefClass::GetDisplayText(const QString& prefix, const QString& aliasPrefix, QString& text) const
{
    if (HasFIO) {
        TGrpRefClass::GetDisplayText(prefix, aliasPrefix, text);
        return;
    }
    // The result column is named Family, the same name that QualifyField replaces with the
    // full-name expression.
    text = (prefix.isEmpty() ? QString() : prefix + u' ') + SqlFullName(aliasPrefix) + QStringLiteral(" Family");
}

void TEmpRefClass::QualifyField(const QString& alias, const QString& column, QString& text) const
{
    if (!HasFIO && column.compare(QStringLiteral("Family"), Qt::CaseInsensitive) == 0) {
        text = SqlFullName(alias.isEmpty() ? QString() : alias + u'.');
        return;
    }
    TGrpRefClass::QualifyField(alias, column, text);
}

QObject* TEmpRefClass::CreateEventer(QObject* editor)
{
    return empEventerMaker ? empEventerMaker(editor) : nullptr;
}

void TEmpRefClass::SearchCond(bool byShifr, const QString& text, bool withDeleted, bool singleValue,
                              QString& where) const
{
    if (HasFIO || (byShifr && HasColumn(QStringLiteral("shifr")))) {
        TGrpRefClass::SearchCond(byShifr, text, withDeleted, singleValue, where);
        return;
    }
    // The base gets an empty text and adds only its other conditions; the text itself is matched
    // below against the full name. A search by number lands here too when there is no shifr
    // column.
    TGrpRefClass::SearchCond(false, QString(), withDeleted, singleValue, where);
    // A single value must not be split at commas, so the separator becomes the NUL character;
    // otherwise "Иванов,Петров" is a list of two masks.
    const QString sep = singleValue ? QString(QChar(0)) : QStringLiteral(",");
    AppendAnd(where, SqlMaskListCond(QString(), SqlFullName(AliasPrefix()), text, sep, QStringLiteral("%"),
                                     QStringLiteral("%"), false, false, 0));
}

void SetEmpEventerMaker(TEmpEventerMaker maker)
{
    empEventerMaker = std::move(maker);
}

TMOLRefClass::TMOLRefClass(TRefListClass* list) : TEmpRefClass(list)
{
    IsMOL = 1;
}

void TMOLRefClass::GetAllowedActions(TActionSet& actions) const
{
    // The two books are one table: their rights coincide.
    TCustomRef* employees = List() ? List()->RefByNumber(kEmpRefNumber) : nullptr;
    // The comparison with this prevents endless recursion should this very book be found under
    // kEmpRefNumber; without a list or an employee book, its own rights apply.
    if (employees && employees != this)
        employees->GetAllowedActions(actions);
    else
        TEmpRefClass::GetAllowedActions(actions);
}

QString EmpLookupCond(const TCustomRef& book)
{
    const auto* emp = dynamic_cast<const TEmpRefClass*>(&book);
    // Restricts the lookup only for a book with IsMOL set whose table has FlgRsp; otherwise the
    // text is empty and adds no condition.
    if (emp && emp->HasFlgRsp && emp->IsMOL)
        return book.AliasPrefix() + QStringLiteral("FlgRsp=1");
    return QString();
}

TCustomRef* EmpRef()
{
    static TCustomRef* book = nullptr;
    CachedRef(CurRefList(), book, kEmpRefNumber);
    return book;
}

void RegisterEmpRefs()
{
    TRefRegList& registry = RefRegList();
    registry.Register(kEmpRefNumber, kEmpTable, QStringLiteral("Сотрудники"));
    registry.SetRefClass(RefClassOf<TEmpRefClass>(), kEmpRefNumber);
    // MOL has its own number and name, yet TMOLRefClass inherits CreateRec, so its records still
    // open Employee.
    registry.Register(kMolRefNumber, QStringLiteral("MOL"), QStringLiteral("Материально-ответственные лица"));
    registry.SetRefClass(RefClassOf<TMOLRefClass>(), kMolRefNumber);
}
