/*
 * Describes the payroll's small reference books and makes them available by number. Each class
 * names its table and key in CreateRec and maps the generic columns (code, shifr, name, del) to
 * that table's own in SetupColumns, which is what lets the shared list, card and lookup code work
 * on it. The kSimpleBooks table ties numbers to names, captions and classes; registration walks
 * it, and the getters later fetch the books from the current list. Registration has to come before
 * the getters can find a book of the expected class.
 */
#include "payroll/refs/simplebooks.h"

#include "libmain/books/empref.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/refeventers.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/refs/sprref.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"

namespace {

// Looks the book up afresh on each call, so a change of the current list is followed. The result
// is nullptr when there is no list, no such book, or a book bound to a class other than T; callers
// must check it.
template <class T>
T* SimpleBookOf(int number)
{
    TRefListClass* list = CurRefList();
    return list ? dynamic_cast<T*>(list->RefByNumber(number)) : nullptr;
}

// One row of the registration table. For books based on TRefWithUC the name is also the Type value
// that picks their rows out of RefWithC, so changing it would detach the existing rows.
struct SimpleBook {
    int number;
    const char16_t* name;
    const char16_t* caption;
    TRefClassFactory (*factory)();
};

// Gives every class a plain function of one signature, so that the table can hold its address.
// RefClassOf runs only when a book is registered, not while the table is being built.
template <class T>
TRefClassFactory Factory()
{
    return RefClassOf<T>();
}

// 238 and 256 are registered with their own books, 236 and 242 by the common
// registration; the others are registered here.
const SimpleBook kSimpleBooks[] = {
    {kBankExpRefNumber, u"BankExp", u"Типы реестров", &Factory<TSprRef>},
    {kSimpleEmpRefNumber, u"SmpEmp", u"Список работников", &Factory<TSimpleEmpClass>},
    {kSimpleEmpByNameRefNumber, u"227", u"Работники", &Factory<TSimpleEmpByNameRef>},
    {kZpGroupsRefNumber, u"zpgroups", u"Группы работников", &Factory<TRefUserCode>},
    {kProfessRefNumber, u"profess", u"Профессии", &Factory<TRefUserCode>},
    {kNCalcRefNumber, u"NCalc", u"Номера расчетов", &Factory<TRefUserCode>},
    {kCMetRefNumber, u"cMet", u"Методы расчетов больничных", &Factory<TRefUserCode>},
    {kEmpDocRefNumber, u"EmpDoc", u"Виды документов", &Factory<TIncEmpDocClass>},
    {kLpuRefNumber, u"ZpLpu", u"Лечебные учреждения", &Factory<TZpLpuClass>},
    {kDoctorPostRefNumber, u"Doctor", u"Должности врачей", &Factory<TRefWithUC>},
    {kDoctorFioRefNumber, u"ZpLpuDoctorFio", u"Врачи", &Factory<TDoctorFioClass>},
    {kKatGrpRefNumber, u"kateg", u"Группы категорий", &Factory<TKatGrpClass>},
    {kStOrTypeRefNumber, u"StOrType", u"Типы приказов", &Factory<TSprRef>},
    {kRppTypeRefNumber, u"RPPType", u"Типы реестров почтовых переводов", &Factory<TSprRef>},
    {kVidOplRefNumber, u"VIDOPL", u"Системы оплат", &Factory<TRefUserCode>},
    {kZpBankRefNumber, u"Банки", u"Банки", &Factory<TZpBankRef>},
    {kZpShzRefNumber, u"ZpShz", u"Статья расходов", &Factory<TZpShzRef>},
    {kWarehouseRefNumber, u"СКЛАДЫ", u"Склады", &Factory<TSprRef>},
};

} // namespace

// --- employees ---

TSimpleEmpClass::TSimpleEmpClass(TRefListClass* list) : TRefClass(list)
{
    // The by-name book inherits this constructor and therefore opens the same list form.
    ListFormClass = QStringLiteral("TSmpEmpGrid_");
}

// The look-up behaviour is found by its kind string, which keeps this code free of any dependence
// on the windows that register it.
QObject* TSimpleEmpClass::CreateEventer(QObject* editor)
{
    return MakeRefEventer(kSimpleEmpEventerKind, editor);
}

// Overridden because the by-name book needs its own kind; the inherited one would attach the
// behaviour of the other employee book.
QObject* TSimpleEmpByNameRef::CreateEventer(QObject* editor)
{
    return MakeRefEventer(kSimpleEmpByNameEventerKind, editor);
}

TTableRec* TSimpleEmpClass::CreateRec()
{
    // The key column named here is the same KeyEmp that SetupColumns maps to code; the two must
    // agree, or a chosen code would not identify its record.
    return new TTableRec(GetDatabaseName(), QStringLiteral("ZpEmp"), QStringLiteral("KeyEmp"));
}

void TSimpleEmpClass::SetupColumns()
{
    // The base runs first and the mappings follow, so what is set here has the last word. No del
    // column is mapped in this class: leaving employees out is the business of OwnCond.
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("KeyEmp"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("TabNum"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Таб.№"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Fio"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("ФИО"));
    Alias = QStringLiteral("Emp");
}

bool TSimpleEmpClass::LookupByShifr() const
{
    // Both must agree: the setting that personnel numbers are in use and the base book's own rule.
    return EmpUsesTabNum() && TRefClass::LookupByShifr();
}

int TSimpleEmpClass::LimitPlace() const
{
    // AllPlaces is tested first, so with the switch on the branch is not looked at. The head
    // branch sees every place even with the switch off.
    if (AllPlaces || CurCou() == GetHeadCouCode())
        return 0;
    return ZpCurrent().CurPlaceCode;
}

QString TSimpleEmpClass::OwnCond(bool withDismissed) const
{
    // The place does not depend on dismissal; the parameter is there for the override in the
    // by-name book.
    Q_UNUSED(withDismissed);
    const int place = LimitPlace();
    // For place 5 the text is the alias prefix followed by place=5. For place 0 it is empty,
    // meaning no limit, and not a search for rows whose place is 0.
    return place == 0 ? QString() : AliasPrefix() + QStringLiteral("place=") + SqlInt(place);
}

void TSimpleEmpClass::SearchCond(bool byShifr, const QString& text, bool withDeleted, bool singleValue,
                                 QString& where) const
{
    TRefClass::SearchCond(byShifr, text, withDeleted, singleValue, where);
    // OwnCond is virtual, so this one method serves both employee books: the by-name book adds its
    // dismissal test here too. The request for deleted rows is passed on as the request for
    // dismissed employees.
    AppendAnd(where, OwnCond(withDeleted));
}

bool TSimpleEmpClass::SelectAllPlaces(bool allPlaces, bool byName, bool required, QVariant& code, QString& shifrText,
                                      QString& nameText)
{
    // The switch is set before the lookup because LimitPlace reads it when the search condition is
    // built. It is not restored afterwards, so later searches of this book keep the last value
    // given.
    AllPlaces = allPlaces;
    const bool found = Lookup(byName, required, false, false, code, shifrText, nameText);
    // The code is converted only on success; after a failed lookup it stays as Lookup left it.
    if (found)
        code = code.toInt();
    return found;
}

QString TSimpleEmpByNameRef::OwnCond(bool withDismissed) const
{
    // Narrows the inherited place condition rather than replacing it. For place 5 without
    // dismissed employees both tests apply, joined by AND. Any filled EndDate excludes the
    // employee, even one that lies in the future, since the date is not compared with today.
    QString cond = TSimpleEmpClass::OwnCond(withDismissed);
    if (!withDismissed)
        AppendAnd(cond, AliasPrefix() + QStringLiteral("EndDate IS NULL"));
    return cond;
}

// --- document kinds ---

TIncEmpDocClass::TIncEmpDocClass(TRefListClass* list) : TRefClass(list)
{
    ListFormClass = QStringLiteral("TGridEmpDocForm");
    CardFormClass = QStringLiteral("TIncEmpDocForm");
    // IncTypes holds rows of other kinds too, so this condition, Kind=20, is what makes the book a
    // list of document kinds. It carries no alias prefix.
    FixedWhere = QStringLiteral(" Kind=") + SqlInt(kEmpDocKind);
}

TTableRec* TIncEmpDocClass::CreateRec()
{
    return new TTableRec(GetDatabaseName(), QStringLiteral("IncTypes"), QStringLiteral("IncKey"));
}

void TIncEmpDocClass::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("IncKey"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Shifr"));
    // The caption is set on the generic name shifr, not on the table's column name.
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Код"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
}

// --- medical institutions and doctors ---

TZpLpuClass::TZpLpuClass(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormZpLpu");
}

TTableRec* TZpLpuClass::CreateRec()
{
    return new TTableRec(GetDatabaseName(), QStringLiteral("ZpLpu"), QStringLiteral("Id"));
}

void TZpLpuClass::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("Id"));
    // The OGRN number takes the place of the short code, so wherever the common code shows or
    // searches by shifr it works on Lpu_OGRN.
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Lpu_OGRN"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("ОГРН"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Lpu_Name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
}

TDoctorFioClass::TDoctorFioClass(TRefListClass* list) : TRefClass(list)
{
    ListFormClass = QStringLiteral("TGridDoctorFio");
    CardFormClass = QStringLiteral("TFormDoctorFio");
}

TTableRec* TDoctorFioClass::CreateRec()
{
    return new TTableRec(GetDatabaseName(), QStringLiteral("ZpLpuDoctorFio"), QStringLiteral("Id"));
}

void TDoctorFioClass::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("Id"));
    // Doctors are mapped without a shifr column: this class offers only the name to show and
    // search by.
    MapColumn(QStringLiteral("name"), QStringLiteral("Doctor_Fio"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("ФИО"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
    Alias = QStringLiteral("Fio");
}

// --- banks and expense items ---

TZpBankRef::TZpBankRef(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormZpBankRef");
}

TTableRec* TZpBankRef::CreateRec()
{
    // The table has its own integer-style key column ID rather than the Code of RefWithC, so the
    // record and all four columns are defined here.
    return new TTableRec(GetDatabaseName(), QStringLiteral("ZpBank"), QStringLiteral("ID"));
}

void TZpBankRef::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("ID"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Shifr"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
}

TZpShzRef::TZpShzRef(TRefListClass* list) : TRefClass(list)
{
    // Several expense items may be chosen at once; unlike the coded books, this class does not
    // inherit that from TRefUserCode and has to switch it on.
    MultiSelect = true;
}

TTableRec* TZpShzRef::CreateRec()
{
    return new TTableRec(GetDatabaseName(), QStringLiteral("ZpShz"), QStringLiteral("ID"));
}

void TZpShzRef::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("ID"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Shifr"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
}

// --- posts, category groups, calendars ---

TIncPostRef::TIncPostRef(TRefListClass* list) : TRefWithUC(list)
{
    // Table, key and columns all come from TRefWithUC, which leaves multiple choice off; that
    // switch is the only thing this class adds.
    MultiSelect = true;
}

TKatGrpClass::TKatGrpClass(TRefListClass* list) : TRefUserCode(list)
{
    // The same card form as the category book's, but here the editing modes are not turned into
    // viewing.
    CardFormClass = QStringLiteral("TFormKat");
}

void TKatGrpClass::SetupColumns()
{
    TRefUserCode::SetupColumns();
    // These two columns turn the flat book into a tree: HasGroups looks for both, and FlgGrp is
    // the mark by which the category book leaves groups out.
    MapColumn(QStringLiteral("path"), QStringLiteral("Path"));
    MapColumn(QStringLiteral("flggrp"), QStringLiteral("FlgGrp"));
}

bool TKatGrpClass::HasGroups() const
{
    // Both columns are required, so dropping either mapping in SetupColumns would make the book
    // flat.
    return HasColumn(QStringLiteral("path")) && HasColumn(QStringLiteral("flggrp"));
}

TRefClndClass::TRefClndClass(TRefListClass* list) : TRefClass(list)
{
    ListFormClass = QStringLiteral("TGridRefClnd");
}

TTableRec* TRefClndClass::CreateRec()
{
    // Only the calendar headers are read through this record, one row per calendar.
    return new TTableRec(GetDatabaseName(), QStringLiteral("ZpHClnd"), QStringLiteral("ID"));
}

void TRefClndClass::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("ID"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Shifr"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
}

// --- registry and getters ---

namespace {

void RegisterSimpleBook(const SimpleBook& b)
{
    TRefRegList& registry = RefRegList();
    // An entry that already exists keeps its name and caption, which makes a repeated run
    // harmless. The class is bound in either case, so a book registered elsewhere without one
    // still gets it.
    if (!registry.FindByNumber(b.number))
        registry.Register(b.number, QString::fromUtf16(b.name), QString::fromUtf16(b.caption));
    registry.SetRefClass(b.factory(), b.number);
}

void BindIncPostRef()
{
    // Book 236 is never created here. If the common registration has not run yet, nothing is bound
    // and GetIncPostRef will not find a TIncPostRef, so the order of the two registrations
    // matters.
    if (RefRegList().FindByNumber(kIncPostRefNumber))
        RefRegList().SetRefClass(RefClassOf<TIncPostRef>(), kIncPostRefNumber);
}

} // namespace

void RegisterSimpleBooks()
{
    TRefRegList& registry = RefRegList();
    for (const SimpleBook& b : kSimpleBooks)
        RegisterSimpleBook(b);
    BindIncPostRef();
    // The same rule as for the posts: without an existing entry for 242 the calendar class is left
    // unbound.
    if (registry.FindByNumber(kRefClndRefNumber))
        registry.SetRefClass(RefClassOf<TRefClndClass>(), kRefClndRefNumber);
}

TCustomRef* GetBankExpRef()
{
    // The book is bound to TSprRef, but callers get it as the general TCustomRef, so the cast
    // succeeds for whatever class the book has.
    return SimpleBookOf<TCustomRef>(kBankExpRefNumber);
}

TZpBankRef* GetBankRef()
{
    return SimpleBookOf<TZpBankRef>(kZpBankRefNumber);
}

TSimpleEmpClass* GetSimpleEmpRef()
{
    // Asks for the base employee class under number 226; the by-name book has number 227 and its
    // own getter, so the two keep separate AllPlaces switches.
    return SimpleBookOf<TSimpleEmpClass>(kSimpleEmpRefNumber);
}

TSimpleEmpByNameRef* GetSimpleEmpByNameRef()
{
    return SimpleBookOf<TSimpleEmpByNameRef>(kSimpleEmpByNameRefNumber);
}

TRefUserCode* GetZpGroupsRef()
{
    return SimpleBookOf<TRefUserCode>(kZpGroupsRefNumber);
}

TZpLpuClass* GetLpuRef()
{
    return SimpleBookOf<TZpLpuClass>(kLpuRefNumber);
}

TDoctorFioClass* GetDoctorFioRef()
{
    return SimpleBookOf<TDoctorFioClass>(kDoctorFioRefNumber);
}

TRefUserCode* GetVidOplRef()
{
    return SimpleBookOf<TRefUserCode>(kVidOplRefNumber);
}

TRefUserCode* GetCMetRef()
{
    return SimpleBookOf<TRefUserCode>(kCMetRefNumber);
}

TRefClndClass* GetRefClndRef()
{
    return SimpleBookOf<TRefClndClass>(kRefClndRefNumber);
}

TIncEmpDocClass* GetEmpDocRef()
{
    return SimpleBookOf<TIncEmpDocClass>(kEmpDocRefNumber);
}

TKatGrpClass* GetKatGrpRef()
{
    return SimpleBookOf<TKatGrpClass>(kKatGrpRefNumber);
}

TIncPostRef* GetIncPostRef()
{
    return SimpleBookOf<TIncPostRef>(kIncPostRefNumber);
}

TRefWithUC* GetDoctorPostRef()
{
    return SimpleBookOf<TRefWithUC>(kDoctorPostRefNumber);
}

void RegisterEmpDocAndPostBooks()
{
    // Takes the row from the common table instead of repeating its name and caption, so both ways
    // of registering give the same book. The other rows are skipped, and running this before or
    // after RegisterSimpleBooks does no harm.
    for (const SimpleBook& b : kSimpleBooks)
        if (b.number == kEmpDocRefNumber)
            RegisterSimpleBook(b);
    BindIncPostRef();
}
