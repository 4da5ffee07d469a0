/*
 * Gives access to the payroll settings kept in ZpIniFile through three workstation sections.
 * RegisterZpSections makes the classes known under their names, and the section getters later find
 * the live section by the same name and check its class. The report section loads ten separate
 * lists on demand, while the other two are records whose fields, types and defaults come from the
 * tables below. Initialising the report section also fills the two closed-period values, which
 * live outside any section.
 */
#include "payroll/core/zpsections.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"

namespace {

const QString kIniTable = QStringLiteral("ZpIniFile");

// The default entries stay alive as long as kLists because it is a namespace-scope aggregate;
// giving this struct a constructor that takes the list would leave the member pointing at a dead
// array.
struct ListDef {
    const char16_t* section;
    // "name=value" defaults, empty-terminated.
    std::initializer_list<const char16_t*> defaults;
};

// The position is the number the getters pass to List and also the slot in lists_, so inserting or
// moving a row means changing the getters with it.
const ListDef kLists[10] = {
    {u"Бюджеты", {}},
    {u"РазрТабл", {u"ДоплЗаЗван=ТЗВАНИЕ", u"ВыслЛетАтт=АВЫСЛУГА"}},
    {u"CalcOtherCfg", {u"OtpMonthCnt=12", u"BolMonthCnt=12"}},
    {u"Отч_ДенАтт", {}},
    {u"Отч_ДенСод", {u"Отч_ДопНач=", u"Отч_Уд="}},
    {u"Отч_ДохВозрКат", {u"Отч_ДопНач=", u"Отч_Уд="}},
    {u"Отч_СредЗар", {}},
    {u"Отч_МесЗар", {}},
    {u"Отч_Налог", {}},
    {u"Отч_ПеречАлим", {u"Отч_ПочтПерев=801", u"Отч_ПочтСбор=611", u"Отч_Банк=801", u"Отч_Касса=801"}},
};

// The integer fields of "Prz" with their defaults (0: none).
const std::pair<const char*, int> kPrzFields[] = {
    {"Rank", 0},
    {"KatV_S", 0},
    {"KatMlN_S", 0},
    {"Stager", 0},
    {"KatOklad", 43},
    {"KatRazr", 42},
    {"KatGGS", 0},
    {"NadbZaSlozhPrc", 7},
    {"NadbJurPrc", 20},
    {"NadbZaGosTainuPrc", 5},
    {"DoplZaClassPrc", 6},
    {"YMD", 0},
    {"OKL", 0},
    {"Razr", 0},
    {"Staff", 0},
    {"MaxSumFoBol", 0},
    {"MidDaySum", 0},
    {"MidDaySumDeti", 0},
    {"SListBol", 0},
    {"ListNerabDeti", 0},
};

// The text flag decides both the class of the field and the column that holds its value: Value
// when set, IntVal otherwise.
struct NuField {
    const char* name;
    bool text;
    const char* def;
};

const NuField kNuFields[] = {
    {"Oklad", false, "1"},
    {"KolChelDnei", false, "1019"},
    {"BolDays", false, ""},
    {"AllNach", false, "9000"},
    {"NalogNaDoh", false, "540"},
    {"Avans", false, "553"},
    {"AgePrc", false, "1014"},
    {"IspList", false, "801"},
    {"NewBol", false, "1031"},
    {"ClndOutSet", true, ""},
    {"ClndOutUnSet", true, ""},
    {"NextPeriodPSum", true, "1801"},
    {"NextPeriodPDays", true, "7812,7814"},
    {"GetByLS", false, "7900"},
    {"CntChild", false, "1005"},
    {"Deduct", true, "6001,6003"},
    {"VremNetr", true, "11,88,89,91,110,111"},
    {"Dekret", true, "12"},
    {"UhodDeti", true, "43,1032,1033"},
};

// Gives the same error when there is no workstation, when the lookup yields null and when the
// section has another class, so callers need no null check.
template <class T>
T* SectionOf(const QString& name)
{
    TVirtualArm* arm = Arm();
    if (!arm)
        throw Exception(QStringLiteral("Секция ") + name + QStringLiteral(" не найдена"));
    auto* section = dynamic_cast<T*>(arm->SectionByName(name));
    if (!section)
        throw Exception(QStringLiteral("Секция ") + name + QStringLiteral(" не найдена"));
    return section;
}

void SetUpIniRecord(TRecArmSection& section, const QString& valueColumns)
{
    section.Rec().SetTableName(kIniTable);
    section.SectionColumn = QStringLiteral("Section");
    section.KeyColumn = QStringLiteral("Name");
    section.ValueColumns = valueColumns;
}

} // namespace

// Holds 0 until TZpRepSection::Init reads the setting, and 0 again when the setting is absent, so
// the two cases look alike to a reader.
int& ZpGodEsnClose()
{
    static int year = 0;
    return year;
}

double& ZpCalcMYClose()
{
    static double month = 0;
    return month;
}

// The constructor and destructor are defined here because the header only declares TSqlTStrings,
// and destroying the unique_ptr members needs the complete type.
TZpRepSection::TZpRepSection() = default;

TZpRepSection::~TZpRepSection() = default;

// The index must be 0..9; it is not checked. Once created, a list stays in its slot for the
// section's life, so returned references remain valid and changes made through one are seen by
// later callers.
TSqlTStrings& TZpRepSection::List(int which)
{
    std::unique_ptr<TSqlTStrings>& list = lists_[which];
    if (!list) {
        const ListDef& def = kLists[which];
        list = std::make_unique<TSqlTStrings>(kIniTable, GetDatabaseName(), QString::fromUtf16(def.section));
        // Loading comes before the defaults, so that stored values are already present and a
        // default only fills a name that is absent.
        list->Load();
        for (const char16_t* entry : def.defaults) {
            const QString text = QString::fromUtf16(entry);
            // "OtpMonthCnt=12" splits at position 11 into the name and "12"; "Отч_Уд=" gives an
            // empty value. An entry needs its equals sign, since without one the whole text would
            // become both name and value.
            const int eq = text.indexOf(u'=');
            SqlStringsAddDefault(*list, text.left(eq), text.mid(eq + 1));
        }
    }
    return *list;
}

TSqlTStrings& TZpRepSection::GetBudgetSettings()
{
    return List(0);
}
TSqlTStrings& TZpRepSection::GetRankTableSettings()
{
    return List(1);
}
TSqlTStrings& TZpRepSection::GetCalcOtherSettings()
{
    return List(2);
}
TSqlTStrings& TZpRepSection::GetDenAttSettings()
{
    return List(3);
}
TSqlTStrings& TZpRepSection::GetDenSodSettings()
{
    return List(4);
}
TSqlTStrings& TZpRepSection::GetIncByAgeSettings()
{
    return List(5);
}
TSqlTStrings& TZpRepSection::GetAvgEarnSettings()
{
    return List(6);
}
TSqlTStrings& TZpRepSection::GetMonthEarnSettings()
{
    return List(7);
}
TSqlTStrings& TZpRepSection::GetTaxSettings()
{
    return List(8);
}
TSqlTStrings& TZpRepSection::GetAlimonySettings()
{
    return List(9);
}

// Surrounding blanks are accepted, so " 12 " reads as 12, but "12 m" counts as not a number.
int TZpRepSection::ReadCount(const QString& name)
{
    bool ok = false;
    const int months = GetCalcOtherSettings().GetValue(name).trimmed().toInt(&ok);
    return ok ? months : 0;
}

// Changes the cached list itself before saving, so the next ReadCount sees the new number without
// a reload.
void TZpRepSection::WriteCount(const QString& name, int months)
{
    TSqlTStrings& list = GetCalcOtherSettings();
    list.SetValue(name, QString::number(months));
    list.Save();
}

int TZpRepSection::GetBolMonthCnt()
{
    return ReadCount(QStringLiteral("BolMonthCnt"));
}
void TZpRepSection::SetBolMonthCnt(int months)
{
    WriteCount(QStringLiteral("BolMonthCnt"), months);
}
int TZpRepSection::GetOtpMonthCnt()
{
    return ReadCount(QStringLiteral("OtpMonthCnt"));
}
void TZpRepSection::SetOtpMonthCnt(int months)
{
    WriteCount(QStringLiteral("OtpMonthCnt"), months);
}

bool TZpRepSection::Init()
{
    TLwSqlIniFile* ini = ProgramSettings();
    const QString common = QStringLiteral("Общая");
    // The section name has to be in the common list before the two reads below, which take their
    // values from it. The check in any letter case keeps a repeated Init from adding it twice.
    if (ini && !ini->CommonSections.contains(common, Qt::CaseInsensitive))
        ini->CommonSections << common;
    // The base result is only passed on: the closed periods are read even when it is false.
    // Without program settings they keep their earlier values.
    const bool ok = TCustomArmSection::Init();
    if (ini) {
        ZpGodEsnClose() = ini->ReadInteger(common, QStringLiteral("ZpGodEsnClose"), 0);
        ZpCalcMYClose() = ini->ReadDate(common, QStringLiteral("ZpCalcMYClose"), TDateTime()).Value();
    }
    return ok;
}

TPrzSection::TPrzSection()
{
    SetUpIniRecord(*this, QStringLiteral("IntVal"));
}

void TPrzSection::DefineFields()
{
    for (const auto& [name, def] : kPrzFields)
        CreateFldRec(&Rec(), ftInteger, QString::fromLatin1(name))->SetAsText(QString::number(def));
}

bool TPrzSection::IsStored(const TFldRec*) const
{
    return false;
}

// Two value columns are named here, but a field uses just one of them; GetFieldSqlValue and
// SetFieldText apply the same test to pick it and must stay in agreement.
TNUSection::TNUSection()
{
    SetUpIniRecord(*this, QStringLiteral("IntVal,Value"));
}

// A name not in the table counts as an integer field.
bool TNUSection::IsTextField(const QString& fieldName)
{
    for (const NuField& f : kNuFields) {
        if (f.text && fieldName.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TNUSection::DefineFields()
{
    for (const NuField& f : kNuFields) {
        TFldRec* field = CreateFldRec(&Rec(), f.text ? ftString : ftInteger, QString::fromLatin1(f.name));
        // The cast gives null for the integer fields, which therefore get no size.
        if (auto* text = dynamic_cast<TFldString*>(field))
            text->SetSize(255);
        field->SetAsText(QString::fromLatin1(f.def));
    }
}

bool TNUSection::IsStored(const TFldRec*) const
{
    return false;
}

// The column a field does not use gets NULL. For "Dekret" that is IntVal, and its text goes to
// Value through the base class; for "Oklad" it is the other way round. The name must be that of an
// existing field, as the integer branch uses the field without a null check.
QString TNUSection::GetFieldSqlValue(const QString& fieldName, const QString& valueColumn)
{
    const bool valueColumnIsText = valueColumn.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0;
    if (IsTextField(fieldName) != valueColumnIsText)
        return QStringLiteral("NULL");
    if (!valueColumnIsText) {
        const QString text = FieldByName(fieldName)->GetAsText().trimmed();
        // Empty text is written as NULL, which keeps "not set" (the default of BolDays) apart from
        // 0; text that is not a number becomes 0.
        return text.isEmpty() ? QStringLiteral("NULL") : SqlInt(text.toInt());
    }
    return TRecArmSection::GetFieldSqlValue(fieldName, valueColumn);
}

// Text from the column the field does not use is dropped. Otherwise the NULL that GetFieldSqlValue
// puts in IntVal for "Dekret" could replace the list read from Value.
void TNUSection::SetFieldText(const QString& fieldName, const QString& valueColumn, const QString& text)
{
    const bool valueColumnIsText = valueColumn.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0;
    if (IsTextField(fieldName) == valueColumnIsText)
        TRecArmSection::SetFieldText(fieldName, valueColumn, text);
}

// Parts that are not numbers are skipped and duplicates are kept: "7812, x,7814" gives 7812 and
// 7814. An unknown field gives an empty list, and an integer field works as a list of one code.
QList<int> TNUSection::Codes(const QString& fieldName) const
{
    QList<int> codes;
    const TFldRec* field = FieldByName(fieldName);
    if (!field)
        return codes;
    for (const QString& part : field->GetAsText().split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (ok)
            codes << code;
    }
    return codes;
}

// Each section is checked on its own, so a repeated call adds only what is absent. The names must
// match those the getters below look up.
void RegisterZpSections()
{
    if (!FindRegSection(QStringLiteral("ZpRep")))
        RegisterArmSection<TZpRepSection>(QStringLiteral("ZpRep"), QStringLiteral("Отчеты зарплаты"));
    if (!FindRegSection(QStringLiteral("Prz")))
        RegisterArmSection<TPrzSection>(QStringLiteral("Prz"), QStringLiteral("Соответствие признаков"));
    if (!FindRegSection(QStringLiteral("NU")))
        RegisterArmSection<TNUSection>(QStringLiteral("NU"), QStringLiteral("Соответствие Н/У"));
}

TZpRepSection* GetZpRepSection()
{
    return SectionOf<TZpRepSection>(QStringLiteral("ZpRep"));
}

TPrzSection* GetPrzSection()
{
    return SectionOf<TPrzSection>(QStringLiteral("Prz"));
}

TNUSection* GetNUSection()
{
    return SectionOf<TNUSection>(QStringLiteral("NU"));
}

// The alias must bring its own dot: with "k." and the categories 5 and 7 the result is " AND  NOT
// (k.Kat IN (5,7))". It begins with AND, so it can only follow an existing condition. A missing
// field or text that is not a number counts as 0, which then excludes category 0.
QString MakeExcludeSpecialKatCond(const TPrzSection& section, const QString& alias)
{
    const auto value = [&](const char* name) {
        const TFldRec* f = section.FieldByName(QString::fromLatin1(name));
        return f ? SqlInt(f->GetAsText().toInt()) : QStringLiteral("0");
    };
    return QStringLiteral(" AND  NOT (") + alias + QStringLiteral("Kat IN (") + value("KatV_S") + u','
           + value("KatMlN_S") + QStringLiteral("))");
}

// The dereference relies on GetPrzSection throwing, not returning null, when the section is
// absent.
QString MakeExcludeSpecialKatCond(const QString& alias)
{
    return MakeExcludeSpecialKatCond(*GetPrzSection(), alias);
}
