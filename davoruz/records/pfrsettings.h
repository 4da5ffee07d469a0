#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TSqlTStrings;

// The settings of the pension-fund records, kept in ZpIniFile, section
// "Индивидуальные сведения для ПФР": the largest pack and the four lists of
// payroll codes whose tasks mark special periods. Loaded once at the start;
// the export settings window changes them for the rest of the run, so the
// next generation pass takes them without a restart.

namespace PfrKeys {
inline const QString kSection = QStringLiteral("Индивидуальные сведения для ПФР");
inline const QString kMaxPackSize = QStringLiteral("МаксимальныйРазмерПачки");
inline const QString kBolCodes = QStringLiteral("КодыБольничных");
inline const QString kProgCodes = QStringLiteral("КодыОтпуска");
inline const QString kDekretCodes = QStringLiteral("КодыДекрета");
inline const QString kDetiCodes = QStringLiteral("КодыДети");
} // namespace PfrKeys

// The list, created on the current database by LoadPfrSettings (nullptr
// before).
TSqlTStrings* PfrSettings();
// Reads the section; MaxPackSize takes its value when it is a positive
// integer, else stays 200. False (shown) when the statement failed.
bool LoadPfrSettings();
void FreePfrSettings();
int MaxPackSize();
// The setting under key (empty before the load).
QString PfrSetting(const QString& key);

// The code lists of the four kinds, in the kinds' numbers (maternity 1,
// child care 2, disability 3, leave without pay 4): codes that are not
// numbers are left out, so only digits ever reach a statement.
QList<int> PfrKindCodes(int kind);

// One change of the settings as the window makes it: the values the user saw
// and the values typed, by key.
struct TPfrSettingsChange {
    QList<QPair<QString, QString>> Shown;
    QList<QPair<QString, QString>> Typed;
};
// Writes the typed values whose text differs from the shown one, in one
// transaction. Refused (false, conflict names the key's current value) when
// another user changed such a value since it was shown: nothing is written,
// and the list takes the stored values. Throws on a database error.
bool SavePfrSettings(const TPfrSettingsChange& change, QString& conflict);

// Makes the session's settings load and free these with the income
// program's own (once per run; a second call adds nothing).
void RegisterPfrSettings();
