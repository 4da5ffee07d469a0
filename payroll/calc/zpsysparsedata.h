#pragma once

#include "payroll/calc/parsedata.h"
#include "payroll/calc/zpinisettings.h"
#include "platform/datetime.h"

class TZpSysData;

// The parse data over the program's dictionaries: characteristics, summation
// lists (in the version in force at ListDate), grade tables, the names of the
// task-parameter catalogue and the user's global variables come from the
// database. The calculator derives from it.
class TZpSysParseData : public TParseData {
public:
    // On the program's dictionaries (created when missing).
    TZpSysParseData();

    const TZpPrzItem* FindCharacteristic(QStringView name) override;
    const TNuList* FindSumList(QStringView name) override;
    const TGradeTable* FindGradeTable(QStringView name) override;
    // Refreshes the dictionaries and the task-parameter catalogue; the
    // number grows whenever either re-read anything.
    int DictionaryChangeNumber() override;
    TGlbVarSource* GlobalVariableSource() override { return &globals_; }
    // Both over the same dictionaries in the same generation, at the same
    // list date, with the same task-parameter names. A derived class that
    // resolves any name its own way must override this.
    bool ResolvesLike(const TParseData& other) const override;

    TZpSysData& SysData() const { return *sysData_; }
    // The calculation month: summation lists are taken in their version in
    // force at it (0: the latest version).
    TDateTime ListDate;

private:
    TZpSysData* sysData_;
    TZpGlbVarSource globals_;
    int lastGeneration_ = -1;
    qint64 lastParamsMark_ = -2;
    int number_ = 0;
};
