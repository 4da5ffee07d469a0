#pragma once

#include <QString>

// The four settings of the workstation configuration that "Сохранить"
// writes: the payroll results column the import counts months by, and the
// options of the insurance-contribution reports (the report settings list
// "Отч_РасчПоАвПлат" of ZpIniFile).
struct TArmCfgValues {
    bool ByCalcMonth = false; // "CalcMY"; "RepMY" otherwise
    bool RoundRub = false;    // "Отч_ОкрДоРуб"
    bool EsnRegress = false;  // "Отч_РегрШкала"
    bool Separator = false;   // "Отч_РазделРазряд"
};

inline const QString kArmCfgReportList = QStringLiteral("Отч_РасчПоАвПлат");

// A stored option is on when it reads as an integer other than 0; an empty
// or wrong value is off.
bool ArmCfgFlag(const QString& stored);

// The values as stored now (the import column as the session holds it).
TArmCfgValues LoadArmCfgValues();
// Writes the four values in one transaction: the import column into
// "IncMainPars" (and the session), the options as "1" or "0". Throws the
// query wrapper's exception, nothing then written.
void SaveArmCfgValues(const TArmCfgValues& values);
