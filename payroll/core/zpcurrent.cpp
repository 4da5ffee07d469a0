/*
 * Holds the current payroll place, calculation and subdivision together with the organisation's
 * settings. A change in the record from GetUserDefaults reaches OnUserDefaultChanged through the
 * record source; it reads the matching names from the database into ZpCurrent and writes the key
 * to the program settings. The shared objects are built on first use and live until the program
 * ends. The organisation's settings stay empty until ReloadZpMainSettings and
 * LoadZpAccountingCodes fill them from the lists they are given.
 */
#include "payroll/core/zpcurrent.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/recsource.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "platform/variant.h"

namespace {

const QString kUserSection = QStringLiteral("ПараметрыПользователя");

TCouNameLookup& CouNameLookup()
{
    static TCouNameLookup lookup;
    return lookup;
}

// The first row of a one-row query; null when there is none.
bool ReadRow(const QStringList& sql, QVariantList& row)
{
    TLwQuery q;
    q.SetSql(sql);
    RunQuery(&q, true);
    if (q.IsEmpty())
        return false;
    // Values are appended, so callers pass an empty list; when there is no row it stays untouched.
    for (int i = 0; i < q.FieldCount(); ++i)
        row << q.ValueAt(i);
    return true;
}

QString NameOf(const QString& table, const QString& keyColumn, int key)
{
    // Key 0 gives an empty name without a query. The table and column go into the SQL as they are,
    // so callers must pass fixed identifiers.
    QVariantList row;
    if (key == 0
        || !ReadRow(
            {QStringLiteral("SELECT Name FROM ") + table + QStringLiteral(" WHERE ") + keyColumn + u'=' + SqlInt(key)},
            row))
        return QString();
    return row.front().toString().trimmed();
}

void WriteUserKey(const QString& key, int value)
{
    // Without program settings the choice lives only in memory.
    if (TLwSqlIniFile* ini = ProgramSettings())
        ini->WriteIntegerDef(kUserSection, key, 0, value);
}

void OnUserDefaultChanged(TRecSource*, TFldRec* field)
{
    if (!field)
        return;
    const QString name = field->FieldName();
    const int value = field->GetAsText().toInt();
    TZpCurrentState& state = ZpCurrent();
    if (name.compare(QLatin1String("ClcID"), Qt::CaseInsensitive) == 0) {
        state.CurClcName = NameOf(QStringLiteral("ZpCalcs"), QStringLiteral("ID"), value);
        WriteUserKey(QStringLiteral("ТекущийРасчет"), value);
    } else if (name.compare(QLatin1String("Podr"), Qt::CaseInsensitive) == 0) {
        state.CurPodrName = NameOf(QStringLiteral("subdivision"), QStringLiteral("KeySbd"), value);
        WriteUserKey(QStringLiteral("Подразделение"), value);
    } else if (name.compare(QLatin1String("Place"), Qt::CaseInsensitive) == 0) {
        // A place is written only when its row exists, so an unknown code does not replace the
        // stored one. ClcID and Podr are written even when no name is found.
        if (SetCurrentPlace(value))
            WriteUserKey(QStringLiteral("РасчетноеМесто"), value);
    }
}

} // namespace

TZpCurrentState& ZpCurrent()
{
    static TZpCurrentState state;
    return state;
}

TRecSource& ZpCfgRecSource()
{
    static TRecSource source;
    // Installed before the source is handed out, so GetUserDefaults attaches its record to a
    // source that already listens.
    if (!source.OnRecordChanged)
        source.OnRecordChanged = OnUserDefaultChanged;
    return source;
}

TTableRec& GetUserDefaults()
{
    static std::unique_ptr<TTableRec> rec;
    if (!rec) {
        rec = std::make_unique<TTableRec>();
        rec->AddFields({QStringLiteral("UsrCode INT"), QStringLiteral("Place INT"),
                        QStringLiteral("CalcMY SMALLDATETIME"), QStringLiteral("ClcID INT"),
                        QStringLiteral("Podr INT")});
        ZpCfgRecSource().SetTableRec(rec.get());
    }
    return *rec;
}

int GetCurrentClcID()
{
    // The value comes from the record's field, not from ZpCurrent; an empty or non-numeric text
    // gives 0.
    return GetUserDefaults().FieldByName(QStringLiteral("ClcID"))->GetAsText().toInt();
}

int GetCurrentPodr()
{
    return GetUserDefaults().FieldByName(QStringLiteral("Podr"))->GetAsText().toInt();
}

bool SetCurrentPlace(int placeCode)
{
    QVariantList row;
    if (!ReadRow({QStringLiteral("SELECT KeyPlc,Shifr,Name,Reg,CalcMY FROM ZpPlace WHERE KeyPlc=") + SqlInt(placeCode)},
                 row))
        return false;
    // The state is touched only once the row is found, so a failed call leaves the previous place
    // whole.
    TZpCurrentState& state = ZpCurrent();
    state.CurPlaceCode = row[0].toInt();
    state.CurPlaceShifr = row[1].toString().trimmed();
    state.CurPlaceName = row[2].toString().trimmed();
    state.CurPlaceReg = VarIsEmptyOrNull(row[3]) ? 0 : row[3].toInt();
    state.CurCalcMY = VarIsEmptyOrNull(row[4]) ? TDateTime() : VarToDateTime(row[4]);
    int year = 0, month = 0, day = 0;
    state.CurCalcMY.Decode(year, month, day);
    // An empty CurCalcMY has no usable year, so the year start stays empty too. For a date in
    // March the result is 1 January of the same year.
    state.CurViewYearStart = state.CurCalcMY.Value() == 0 ? TDateTime() : TDateTime::FromDate(year, 1, 1);
    state.CurViewDate = state.CurCalcMY + 1;
    return true;
}

void SetCouNameLookup(TCouNameLookup lookup)
{
    // Setting an empty lookup makes GetPlaceCouCaption rely on the LwReg row again.
    CouNameLookup() = std::move(lookup);
}

QString GetPlaceCouCaption(int placeCode)
{
    const QString unknown = QStringLiteral("Филиал не определен");
    // The place's branch and the branch's name in one statement: every list
    // window asks this on opening.
    QVariantList row;
    // The LEFT JOIN keeps a place whose branch has no row in LwReg, and the second column tells
    // that case apart. A null Reg becomes 0, which ends in the unknown caption.
    if (!ReadRow({QStringLiteral("SELECT COALESCE(p.Reg,0), r.Name IS NOT NULL, r.Name FROM ZpPlace p"
                                 " LEFT JOIN LwReg r ON r.Id=p.Reg WHERE p.KeyPlc=")
                  + SqlInt(placeCode)},
                 row))
        return unknown;
    const int reg = row[0].toInt();
    QString name = row[2].toString().trimmed();
    // An installed lookup decides alone, whatever LwReg holds, but is not asked for branch 0.
    // Branch 5 named Север gives "Филиал-5 (Север)".
    const bool found = reg != 0 && (CouNameLookup() ? CouNameLookup()(reg, name) : row[1].toBool());
    if (!found)
        return unknown;
    return QStringLiteral("Филиал-") + QString::number(reg) + QStringLiteral(" (") + name + u')';
}

const QStringList& TZpMainSettings::Names()
{
    // The position ties a name to its entry in Values, so both lists must keep one order. The text
    // is also the key that ReloadZpMainSettings asks for, so a changed spelling would ask for a
    // different setting.
    static const QStringList names = {
        QStringLiteral("Название организации"),
        QStringLiteral("Короткое название организации"),
        QStringLiteral("Полный адрес"),
        QStringLiteral("Расчетный счет"),
        QStringLiteral("ИНН"),
        QStringLiteral("КПП"),
        QStringLiteral("ОГРН"),
        QStringLiteral("ОКПО"),
        QStringLiteral("Название банка"),
        QStringLiteral("Почтовое отделение"),
        QStringLiteral("Руководитель"),
        QStringLiteral("Должность руководителя"),
        QStringLiteral("Главный бухгалтер"),
        QStringLiteral("Начальник ФЭУ"),
        QStringLiteral("Должность (главного бухгалтера)"),
        QStringLiteral("Главный кассир"),
        QStringLiteral("Должность (начальника кадрового подразделения)"),
        QStringLiteral("Начальник кадрового подразделения"),
        QStringLiteral("№ финансового института"),
        QStringLiteral("УНК клиента в Бисквите"),
        QStringLiteral("Гражданство (код страны) по умолчанию"),
        QStringLiteral("Наименование территориального органа страховщика"),
        QStringLiteral("Регистрационный номер страхователя"),
        QStringLiteral("Код подчиненности"),
        QStringLiteral("Контактный телефон"),
        QStringLiteral("E-Mail"),
        QStringLiteral("Отправитель реестра в ФСС"),
    };
    return names;
}

QString TZpMainSettings::Value(const QString& name) const
{
    const int i = Names().indexOf(name);
    // Letter case counts here. An unknown name and settings not yet loaded both give an empty
    // string, since value(i) checks the range.
    return i < 0 ? QString() : Values.value(i);
}

TZpMainSettings& ZpMainSettings()
{
    static TZpMainSettings settings;
    return settings;
}

void ReloadZpMainSettings(TSqlTStrings& branchList)
{
    branchList.AddNames(TZpMainSettings::Names(), false);
    TZpMainSettings& settings = ZpMainSettings();
    // Refilled in the order of Names with one entry for each name, which Value depends on.
    settings.Values.clear();
    for (const QString& name : TZpMainSettings::Names())
        settings.Values << branchList.GetValue(name);
}

void LoadZpAccountingCodes(TSqlTStrings& accounting)
{
    const auto code = [&](const char* name) {
        bool ok = false;
        // Blanks around the number are dropped: " 12 " gives 12, while an empty text, "12a" or a
        // number too large for int gives 0.
        const int value = accounting.GetValue(QString::fromLatin1(name)).trimmed().toInt(&ok);
        return ok ? value : 0;
    };
    ZpMainSettings().InKasCode = code("InKasCode");
    ZpMainSettings().OutKasCode = code("OutKasCode");
}
