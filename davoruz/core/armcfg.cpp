/*
 * Reads and writes the workstation settings, which live in two places: the import column in the
 * main parameters and the session, the three report options in a list of ZpIniFile. Loading takes
 * the column from the session; saving stores both parts under one transaction and updates the
 * session last.
 */
#include "davoruz/core/armcfg.h"

#include "davoruz/core/incsettings.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/settings/sqltstrings.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

namespace {

const QString kArmCfgImportKey = QStringLiteral("Период для импорта из Вагебука");
const QString kRoundKey = QStringLiteral("Отч_ОкрДоРуб");
const QString kRegressKey = QStringLiteral("Отч_РегрШкала");
const QString kSeparatorKey = QStringLiteral("Отч_РазделРазряд");

} // namespace

bool ArmCfgFlag(const QString& stored)
{
    bool number = false;
    // "1", " 2 " and "-1" are on; "0", an empty text and "1.5" are off, the last two because they
    // do not parse as an integer.
    const int value = stored.trimmed().toInt(&number);
    return number && value != 0;
}

TArmCfgValues LoadArmCfgValues()
{
    TArmCfgValues values;
    // Letter case is ignored, and a column other than CalcMY counts as RepMY.
    values.ByCalcMonth = ImportPeriodColumn().compare(QLatin1String("CalcMY"), Qt::CaseInsensitive) == 0;
    TSqlTStrings options(QStringLiteral("ZpIniFile"), GetCurDatabaseName(), kArmCfgReportList);
    if (!options.Load())
        throw Exception(QStringLiteral("Не прочитаны настройки \"") + kArmCfgReportList + u'"');
    values.RoundRub = ArmCfgFlag(options.GetValue(kRoundKey));
    values.EsnRegress = ArmCfgFlag(options.GetValue(kRegressKey));
    values.Separator = ArmCfgFlag(options.GetValue(kSeparatorKey));
    return values;
}

void SaveArmCfgValues(const TArmCfgValues& values)
{
    TLwDatabase* database = CurDatabase();
    if (!database)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    const QString column = values.ByCalcMonth ? QStringLiteral("CalcMY") : QStringLiteral("RepMY");
    PgTransaction transaction(database->Connection());
    // Without the main parameters the column is not stored, but the options still are and the
    // session still changes.
    if (TSqlTStrings* main = IncMainPars()) {
        main->SetValue(kArmCfgImportKey, column);
        if (!main->Save())
            throw Exception(QStringLiteral("Не сохранены параметры \"IncMainPars\""));
    }
    TSqlTStrings options(QStringLiteral("ZpIniFile"), GetCurDatabaseName(), kArmCfgReportList);
    if (!options.Load())
        throw Exception(QStringLiteral("Не прочитаны настройки \"") + kArmCfgReportList + u'"');
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    options.SetValue(kRoundKey, flag(values.RoundRub));
    options.SetValue(kRegressKey, flag(values.EsnRegress));
    options.SetValue(kSeparatorKey, flag(values.Separator));
    if (!options.Save())
        throw Exception(QStringLiteral("Не сохранены настройки \"") + kArmCfgReportList + u'"');
    transaction.Commit();
    // Set only after the commit: an exception above leaves the session on its former import
    // column.
    SetImportPeriodColumn(column);
}
