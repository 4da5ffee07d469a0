/*
 * Builds the payroll filter fields and the groups that hold them: employee, task and result. The
 * creation functions append a field to its group and set it up; the group constructors call them
 * and finish with Rename and SetPrefix, which reach only fields that exist by then. The base group
 * keeps two lists for this: fields named after the group, and companion fields that stand beside
 * it but share its column prefix. Two select kinds extend the standard one: one lends its presets
 * to the reference book while a selection runs, the other adds a condition on the user's places.
 */
#include "payroll/refs/zpfilters.h"

#include "libmain/books/budgetref.h"
#include "libmain/books/sbdref.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/memtable/lwmultiselect.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/nuref.h"
#include "payroll/refs/przqueries.h"
#include "payroll/refs/rankrefs.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/refs/zpcalcsref.h"
#include "payroll/refs/zpplace.h"

namespace {

constexpr int kPacRefNumber = 234;

// Read once, when a field is built. A number without a book gives single selection.
bool AllowsMany(int number)
{
    const TCustomRef* book = RefByNumber(number);
    return book && book->MultiSelect;
}

// The number of fields already in the group is passed as the position, so the new field comes last
// and the order of calls is the order of fields. The other helpers here do the same.
TFltSelect* AddSelect(TDBFlt& filter, TFltField* group, int number, bool many, const QString& fieldName,
                      const QString& title, const QString& name)
{
    return AddFltSelect(&filter, group, FltFieldCount(&filter, group), QString(), many, number, fieldName, QString(),
                        title, name);
}

// Items are "caption;code" lines, as CodedItems makes them.
TFltBits* AddBits(TDBFlt& filter, TFltField* group, const QString& fieldName, const QString& title, const QString& name,
                  const QStringList& items)
{
    auto* field = new TFltBits(&filter);
    PlaceFltField(field, &filter, group, fieldName, QString(), title, name, FltFieldCount(&filter, group));
    field->SetChoiceList(items);
    return field;
}

// T needs a constructor that takes the filter as its owner; callers here keep the result as a
// plain pointer.
template <class T>
T* AddField(TDBFlt& filter, TFltField* group, const QString& fieldName, const QString& title, const QString& name)
{
    auto* field = new T(&filter);
    PlaceFltField(field, &filter, group, fieldName, QString(), title, name, FltFieldCount(&filter, group));
    return field;
}

TFltString* AddText(TDBFlt& filter, TFltField* group, const QString& fieldName, const QString& title,
                    const QString& name)
{
    return AddFltString(&filter, group, FltFieldCount(&filter, group), TFltStrOptions(fsoSubLStr) | fsoAstAsLike,
                        fieldName, QString(), title, name);
}

// "caption;code" lines for the codes from first on.
QStringList CodedItems(const QStringList& captions, int first)
{
    // Codes follow from position: two captions with first = 1 get the codes 1 and 2. Inserting a
    // caption in the middle would shift the codes of those after it, so the order is part of the
    // data's meaning.
    QStringList lines;
    for (int i = 0; i < captions.size(); ++i)
        lines.append(captions.at(i) + u';' + QString::number(first + i));
    return lines;
}

} // namespace

// --- field kinds ---

TFltNuCode::TFltNuCode(QObject* owner) : TFltSelect(owner)
{}

// The limits of this field live on the field, but the selection reads them from the book. They are
// therefore put on the book for one selection and taken off again, so that other users of the same
// book keep their own presets.
bool TFltNuCode::DoSelect(bool dialog, QVariant& code, bool quiet, QString& text)
{
    auto* book = dynamic_cast<TNURef*>(Ref());
    // A book of another class has no such presets, and the standard selection runs unchanged.
    if (!book)
        return TFltSelect::DoSelect(dialog, code, quiet, text);
    const TNuTypeSet types = book->PresetTypes;
    const QString codes = book->PresetCodes;
    const bool noTaskInput = book->ExcludeNoTaskInput;
    book->PresetTypes = PresetType;
    book->PresetCodes = CodeList;
    book->ExcludeNoTaskInput = Flag != 0;
    // Puts the book's own values back in its destructor, which runs after the base call has
    // finished, and also when that call throws.
    struct Restore {
        TNURef* book;
        TNuTypeSet types;
        QString codes;
        bool noTaskInput;
        ~Restore()
        {
            book->PresetTypes = types;
            book->PresetCodes = codes;
            book->ExcludeNoTaskInput = noTaskInput;
        }
    } restore{book, types, codes, noTaskInput};
    return TFltSelect::DoSelect(dialog, code, quiet, text);
}

TFltZpPlaces::TFltZpPlaces(QObject* owner) : TFltSelect(owner)
{}

// Limits what the selection offers, so the condition is on the code column of the book, with its
// alias. Without a book the column falls back to KeyPlc. GetFixSQL puts the same limit on the
// filtered data.
QString TFltZpPlaces::GetSelectWhere() const
{
    QString where = TFltSelect::GetSelectWhere();
    if (UserPlacesOnly) {
        const TCustomRef* book = Ref();
        const QString column =
            book ? book->AliasPrefix() + book->ColumnName(QStringLiteral("code")) : QStringLiteral("KeyPlc");
        AppendAnd(where, MakeUserPlacesCond(column));
    }
    return where;
}

// Here the condition is on the filter's own column, not the book's. It is appended whatever the
// base class returns, so the limit does not depend on what the user selected.
QString TFltZpPlaces::GetFixSQL() const
{
    QString sql = TFltSelect::GetFixSQL();
    if (UserPlacesOnly)
        AppendAnd(sql, MakeUserPlacesCond(GetQualifiedName()));
    return sql;
}

// --- groups ---

TZpCustomFilter::TZpCustomFilter(TDBFlt& filter) : TFltLook(&filter)
{
    // Derived constructors already need Filter(), for example in AddCommonFields, so it is set
    // before they run.
    SetFilter(&filter);
}

// Must be called before a named field is deleted: named_ holds plain pointers, and the next Rename
// would write through a dangling one. A field that is not listed is no error.
void TZpCustomFilter::ForgetNamed(const TFltField* field)
{
    named_.removeIf([field](const Named& n) { return n.field == field; });
}

// Records the base name even while the group has no name yet; the later Rename then applies it. In
// the group FltEmp, the base name FltKat gives FltEmp_FltKat. A null field is ignored.
void TZpCustomFilter::NameAfterGroup(TFltField* field, const QString& baseName)
{
    if (!field)
        return;
    named_.append({field, baseName});
    if (!Name().isEmpty())
        field->SetName(Name() + u'_' + baseName);
}

// Changes only fields registered through NameAfterGroup; others, such as FIO, keep the name they
// were created with. An empty group name brings the base names back.
void TZpCustomFilter::Rename(const QString& name)
{
    SetName(name);
    // Saved filter states name the fields: each rename gives the one name
    // the group has now, never a chain of the names it had.
    for (const Named& n : named_)
        n.field->SetName(name.isEmpty() ? n.baseName : name + u'_' + n.baseName);
}

// Qualifies the columns of the fields present now, so it must come after the last field is added.
// With the prefix Emp, Kat becomes Emp.Kat. An empty prefix leaves the columns as they are.
void TZpCustomFilter::SetPrefix(const QString& prefix)
{
    TFltLook::SetPrefix(prefix);
    if (prefix.isEmpty())
        return;
    // Companions stand outside the group, so SubFields does not return them, yet their columns
    // belong to the same table.
    QList<TFltField*> fields = companions_;
    for (int i = 0; i < SubCount(); ++i)
        fields.append(SubFields(i));
    // A dot means the column is already qualified. This keeps Nu.NuType on its own alias, and also
    // means that a second call with another prefix does not replace the first one.
    for (TFltField* field : fields)
        if (!field->FieldName().contains(u'.'))
            field->SetFieldName(prefix + u'.' + field->FieldName());
}

TZpCommonFilter::TZpCommonFilter(TDBFlt& filter) : TZpCustomFilter(filter)
{}

// Each derived constructor calls this where the common fields should stand among its own. It runs
// before Rename, so NameAfterGroup only records the base names here and the full names come later.
void TZpCommonFilter::AddCommonFields()
{
    TDBFlt& filter = *Filter();
    sbd_ = AddFltSbd(filter, this, SubCount(), QStringLiteral("Podr"), QStringLiteral("FltSbdCode"));
    kat_ = AddKatFilter(filter, this, QStringLiteral("Kat"));
    grp_ = AddGrpCodeFilter(filter, this, QStringLiteral("GrpCode"));
    vidOpl_ = AddVidOplFilter(filter, this, QStringLiteral("VidOpl"));
    bud_ = AddBudFilter(filter, this, QStringLiteral("Bud"), QStringLiteral("FltBud"));
    NameAfterGroup(sbd_, QStringLiteral("FltSbdCode"));
    NameAfterGroup(kat_, QStringLiteral("FltKat"));
    NameAfterGroup(grp_, QStringLiteral("FltGrpCode"));
    NameAfterGroup(vidOpl_, QStringLiteral("FltVidOpl"));
    NameAfterGroup(bud_, QStringLiteral("FltBud"));
}

void TZpCommonFilter::ReplaceKatByGroups()
{
    if (!kat_)
        return;
    // The position is read before the old field goes, so that the replacement takes the same
    // place. ForgetNamed has to precede the delete.
    const int at = kat_->Index();
    ForgetNamed(kat_);
    delete kat_;
    kat_ = AddKatGrpFilter(*Filter(), this, QStringLiteral("Kat"));
    kat_->SetIndex(at);
}

// Returns 0 whenever there is no single code: the field is missing or off, several records are
// selected, or the selected code is not a number.
int TZpCommonFilter::SingleSbdCode() const
{
    if (!sbd_ || !sbd_->IsOn())
        return 0;
    if (sbd_->HasActiveSelection() && sbd_->Selection()->RecordCount() > 1)
        return 0;
    return sbd_->SelectedCode().toInt();
}

// The order of the calls is the order of the fields in the group. Rename and SetPrefix close the
// constructor, because they work on the fields added above them; a field added after them would
// keep a bare column name.
TZpEmpFilter::TZpEmpFilter(TDBFlt& filter) : TZpCommonFilter(filter)
{
    SetTitle(QStringLiteral("Работник"));
    fio_ = AddText(filter, this, QStringLiteral("FIO"), QStringLiteral("ФИО"), QStringLiteral("FIO"));
    tabNum_ = AddText(filter, this, QStringLiteral("TabNum"), QStringLiteral("Таб. номер"), QStringLiteral("TabNum"));
    empCode_ = AddEmpCodeFilter(filter, this, QStringLiteral("KeyEmp"));
    // Done here because AddCommonFields names only the fields it creates itself.
    NameAfterGroup(empCode_, QStringLiteral("FltEmpCode"));
    AddCommonFields();
    AddSelect(filter, this, kIncPostRefNumber, AllowsMany(kIncPostRefNumber), QStringLiteral("PostCode"),
              QStringLiteral("Должность"), QStringLiteral("FltPostCode"));
    AddField<TFltDate>(filter, this, QStringLiteral("BegDate"), QStringLiteral("Дата приема"),
                       QStringLiteral("BegDate"));
    AddField<TFltDate>(filter, this, QStringLiteral("EndDate"), QStringLiteral("Дата увольнения"),
                       QStringLiteral("EndDate"));
    AddSelect(filter, this, kRefClndRefNumber, false, QStringLiteral("Clndr"), QStringLiteral("Календарь"),
              QStringLiteral("Clndr"));
    sex_ = AddField<TFltSelectValue>(filter, this, QStringLiteral("sex"), QStringLiteral("Пол"), QStringLiteral("sex"));
    sex_->SetSQLType(vtpString);
    // These items use "caption=value", unlike the "caption;code" lines of the bit fields. The
    // values are letters, hence the string SQL type.
    sex_->SetStrings({QStringLiteral("Мужской=М"), QStringLiteral("Женский=Ж")});
    AddField<TFltDate>(filter, this, QStringLiteral("BirthDay"), QStringLiteral("Дата рождения"),
                       QStringLiteral("BirthDay"));
    // A second field on EndDate, next to the date filter above: it asks about the presence of a
    // dismissal date, not its value, and so needs a name of its own.
    isUv_ = AddField<TFltExist>(filter, this, QStringLiteral("EndDate"), QStringLiteral("Уволенные"),
                                QStringLiteral("IsUv"));
    isUv_->ByNull = true;
    isEmpty_ = AddField<TFltBoolean>(filter, this, QStringLiteral("IsEmpty"), QStringLiteral("Пустые карточки"),
                                     QStringLiteral("FltIsEmpty"));
    SetVisible(true);
    SetZoomed(true);
    Rename(QStringLiteral("FltEmp"));
    SetPrefix(QStringLiteral("Emp"));
}

// Starts from the full group, already named and prefixed, then hides it and switches on two
// conditions with the answer "Нет". Dismissed employees and empty cards are thus filtered out
// although the user does not see the group.
TZpEmpFilter* TZpEmpFilter::CreateHidden(TDBFlt& filter)
{
    auto* group = new TZpEmpFilter(filter);
    group->SetVisible(false);
    group->SetZoomed(true);
    group->isUv_->SetRowText(0, QStringLiteral("Нет"));
    group->isUv_->SetIsOn(true);
    group->isEmpty_->SetRowText(0, QStringLiteral("Нет"));
    group->isEmpty_->SetIsOn(true);
    return group;
}

// Shared part of the task and result groups. It sets neither name nor prefix: the derived
// constructors do so after adding their own fields.
TZpNuFilter::TZpNuFilter(TDBFlt& filter) : TZpCommonFilter(filter)
{
    SetZoomed(false);
    AddCommonFields();
    AddField<TFltBoolean>(filter, this, QStringLiteral("Calced"), QStringLiteral("Ручные суммы"),
                          QStringLiteral("FltCalced"));
    // A null group puts this field and the next two at the top level, beside the group and not
    // inside it.
    nu_ = AddNuCodeFilter(filter, nullptr, QStringLiteral("FltNu"), 0, QString(), QStringLiteral("NuCode"),
                          QStringLiteral("Коды НУ"));
    calc_ = AddCalcFilter(filter, nullptr, QStringLiteral("ClcID"), QStringLiteral("FltCalc"));
    repMY_ = AddField<TFltPeriodSimple>(filter, nullptr, QStringLiteral("RepMY"), QStringLiteral("Отчетный период"),
                                        QStringLiteral("FltRepMY"));
    // Before the group, in this order.
    for (TFltField* field :
         {static_cast<TFltField*>(nu_), static_cast<TFltField*>(calc_), static_cast<TFltField*>(repMY_)}) {
        // Index() is read anew on each pass, since each move pushes the group down by one. With
        // the group at 2, nu_ takes 2 and the group moves to 3, calc_ takes 3, repMY_ takes 4, and
        // the group ends at 5.
        field->SetIndex(Index());
        // Without this, SetPrefix would miss the field and its column would stay unqualified.
        companions_.append(field);
    }
}

TZpZdnFilter::TZpZdnFilter(TDBFlt& filter) : TZpNuFilter(filter)
{
    SetTitle(QStringLiteral("Задание"));
    // Multiple selection is fixed here, not asked from the book through AllowsMany.
    AddSelect(filter, this, kPacRefNumber, true, QStringLiteral("Pac_ID"), QStringLiteral("Пачка"),
              QStringLiteral("Pac_ID"));
    SetVisible(true);
    Rename(QStringLiteral("FltZdn"));
    // Reaches the companions too: NuCode becomes Zdn.NuCode.
    SetPrefix(QStringLiteral("Zdn"));
}

TZpResFilter::TZpResFilter(TDBFlt& filter) : TZpNuFilter(filter)
{
    SetTitle(QStringLiteral("Результат"));
    // The column carries its own alias, so the prefix Res set below does not touch it, and the
    // filtered query must supply a table under the alias Nu. The captions get the codes 1 to 5.
    nuType_ =
        AddBits(filter, this, QStringLiteral("Nu.NuType"), QStringLiteral("Типы НУ"), QStringLiteral("FltNuType"),
                CodedItems({QStringLiteral("Начисление"), QStringLiteral("Удержание"), QStringLiteral("Перечисление"),
                            QStringLiteral("Прочее"), QStringLiteral("Системный")},
                           1));
    AddField<TFltReal>(filter, this, QStringLiteral("Rez"), QStringLiteral("Результат"), QStringLiteral("FltRez"));
    SetVisible(true);
    Rename(QStringLiteral("FltResult"));
    SetPrefix(QStringLiteral("Res"));
}

// --- creation functions ---

TFltNuCode* AddNuCodeFilter(TDBFlt& filter, TFltField* group, const QString& name, quint8 presetType,
                            const QString& codeList, const QString& fieldName, const QString& title)
{
    // Built by hand because AddSelect returns a plain TFltSelect. The presets are only stored
    // here; DoSelect applies them each time the user selects.
    auto* field = new TFltNuCode(&filter);
    PlaceFltField(field, &filter, group, fieldName, QString(), title, name, FltFieldCount(&filter, group));
    field->SetSprNum(TNURef::kNumber);
    field->SetMultiSelected(AllowsMany(TNURef::kNumber));
    field->PresetType = presetType;
    field->CodeList = codeList;
    return field;
}

TFltSelect* AddCalcFilter(TDBFlt& filter, TFltField* group, const QString& fieldName, const QString& name)
{
    return AddSelect(filter, group, kZpCalcsRefNumber, AllowsMany(kZpCalcsRefNumber), fieldName,
                     QStringLiteral("Расчет"), name);
}

TFltSelect* AddGrpCodeFilter(TDBFlt& filter, TFltField* group, const QString& fieldName)
{
    // The name is a starting one: in the common groups NameAfterGroup and Rename replace it with
    // the group's name and this one joined.
    return AddSelect(filter, group, kZpGroupsRefNumber, AllowsMany(kZpGroupsRefNumber), fieldName,
                     QStringLiteral("Группа"), QStringLiteral("FltGrpCode"));
}

TFltSelect* AddVidOplFilter(TDBFlt& filter, TFltField* group, const QString& fieldName)
{
    return AddSelect(filter, group, kVidOplRefNumber, AllowsMany(kVidOplRefNumber), fieldName,
                     QStringLiteral("Система оплаты"), QStringLiteral("FltVidOpl"));
}

TFltSelect* AddBudFilter(TDBFlt& filter, TFltField* group, const QString& fieldName, const QString& name)
{
    return AddSelect(filter, group, kBudgetRefNumber, AllowsMany(kBudgetRefNumber), fieldName, QStringLiteral("Бюджет"),
                     name);
}

TFltZpPlaces* AddPlaceFilter(TDBFlt& filter, TFltField* group, const QString& name, bool userPlacesOnly,
                             const QString& fieldName)
{
    auto* field = new TFltZpPlaces(&filter);
    PlaceFltField(field, &filter, group, fieldName, QString(), QStringLiteral("Расчетное место"), name,
                  FltFieldCount(&filter, group));
    field->SetSprNum(kZpPlaceRefNumber);
    field->SetMultiSelected(AllowsMany(kZpPlaceRefNumber));
    // One switch for both limits: the places offered for selection and the condition on the data.
    field->UserPlacesOnly = userPlacesOnly;
    return field;
}

TFltSelect* AddEmpCodeFilter(TDBFlt& filter, TFltField* group, const QString& fieldName)
{
    return AddSelect(filter, group, kSimpleEmpRefNumber, AllowsMany(kSimpleEmpRefNumber), fieldName,
                     QStringLiteral("Сотрудник из картотеки"), QStringLiteral("FltEmpCode"));
}

TFltBits* AddZpFmtFilter(TDBFlt& filter, TFltField* group, const QString& fieldName)
{
    QStringList captions;
    // Formats count from 0, so CodedItems also starts at 0 and each code equals the format whose
    // caption it carries.
    for (int fmt = 0; fmt <= 5; ++fmt)
        captions.append(GetPrzTypeCaption(fmt));
    return AddBits(filter, group, fieldName, QStringLiteral("Тип значения"), QStringLiteral("FltZpFmt"),
                   CodedItems(captions, 0));
}

TFltBits* AddZpPrzFilter(TDBFlt& filter, TFltField* group, const QString& fieldName)
{
    TFltBits* field = AddBits(
        filter, group, fieldName, QStringLiteral("Признаки"), QStringLiteral("FltZpPrz"),
        CodedItems({QStringLiteral("Действует на весь месяц"), QStringLiteral("Действует только до конца года")}, 1));
    field->SetZoomed(true);
    // The other bit fields built here leave AsList at its default.
    field->AsList = false;
    return field;
}

TFltBits* AddZpSprFilter(TDBFlt& filter, TFltField* group, const QString& fieldName)
{
    QStringList captions;
    // Scopes run from 1 to 3, and the codes start at 1 to match them.
    for (int scope = 1; scope <= 3; ++scope)
        captions.append(GetPrzScopeCaption(scope, false));
    return AddBits(filter, group, fieldName, QStringLiteral("Предназначено для"), QStringLiteral("FltZpSpr"),
                   CodedItems(captions, 1));
}

TFltPeriodSimple* AddCalcMYFilter(TDBFlt& filter, TFltField* group, const QString& fieldName)
{
    auto* field = AddField<TFltPeriodSimple>(filter, group, fieldName, QStringLiteral("Расчетный период"),
                                             QStringLiteral("FltCalcMY"));
    // The current calculation period is read when the field is created, and the field starts
    // switched on, so a new filter is limited to that period from the outset.
    field->SetDateValue(0, ZpCurrent().CurCalcMY);
    field->SetIsOn(true);
    return field;
}

TFltDateBounds* AddDateBoundsFilter(TDBFlt& filter, TFltField* group, const QString& name, const QString& endColumn,
                                    const QString& beginColumn)
{
    auto* field = AddField<TFltDateBounds>(filter, group, beginColumn, QStringLiteral("Дата"), name);
    // The begin column is the field's ordinary column; the end column is kept apart.
    // TZpCustomFilter::SetPrefix sets the field name and does nothing itself with EndFieldName.
    field->EndFieldName = endColumn;
    return field;
}

TFltSelect* AddKatGrpFilter(TDBFlt& filter, TFltField* group, const QString& fieldName)
{
    // ReplaceKatByGroups puts this field in place of the category field, on the same column Kat.
    // ByPath is what sets it apart from the other selects here, which leave that switch alone.
    TFltSelect* field = AddSelect(filter, group, kKatGrpRefNumber, AllowsMany(kKatGrpRefNumber), fieldName,
                                  QStringLiteral("Группы категорий"), QStringLiteral("KatGrp"));
    field->ByPath = true;
    return field;
}
