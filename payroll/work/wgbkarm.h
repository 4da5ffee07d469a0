#pragma once

#include "libmain/arm/customarm.h"

#include <QString>

// The payroll program's workstation: its start chain adds the payroll
// rights, the user's current place, calculation and subdivision, the
// calculator's dictionaries and the session's own task table; it answers
// which optional parts of the database structure are there.
class TWgbkArm : public TCustomArm {
public:
    explicit TWgbkArm(const QStringList& arguments);

    // The framework's switches, then r, f, m and t.
    bool GetCmdLineHelp(QStringList& lines) override;
    bool Connect() override;
    // The payroll's sections join the registered ones: the branch section
    // finds the user's current branch, and the start stops without one.
    void CreateSections() override;

    // Switch "f": the program runs while the organisation is being set up.
    bool IsImplementationStage() const { return HasSwitch(QStringLiteral("f")); }
    // Switch "m": lists and cards open as child windows of the main window.
    bool IsMultiWindow() const { return HasSwitch(QStringLiteral("m")); }
    // Switch "t": the calculation listing gets timing lines.
    bool ShowsCalcTiming() const { return HasSwitch(QStringLiteral("t")); }

    // Optional structure; each probe reads the catalogue once per run.
    bool HasEmpAccount();
    bool HasSeveralBanks();
    bool HasGradeNotMin();
    bool HasCfgProvPlace();
    bool HasBankExportVedPer();

    // A temporary table of this connection with the columns of a real
    // table. A table of that name already on the connection is an error.
    void CreateTempTableLike(const QString& sourceTable, const QString& tempTable);
    // The end of the session's own work, before the framework's finish.
    void FinishSession();

    // Pay-slip print options (program settings, section "RaschetList").
    static bool GetPrintSheetNumbers();
    static void SetPrintSheetNumbers(bool on);
    static bool GetPrintPayOrderNumbers();
    static void SetPrintPayOrderNumbers(bool on);

    // How many times the structure probes have read the catalogue (tests).
    int ProbeReads() const { return probeReads_; }

protected:
    // Stops the start of a user without the payroll's general access, then
    // takes the user's remembered current values back.
    bool RegisterRights() override;
    // A remembered place of another branch is forgotten; the current values
    // dialog runs when the user wants it at every start or the place was
    // forgotten.
    bool AfterConnect() override;
    // The calculator's dictionaries, the code defaults, the report entry
    // point and the session's task table.
    bool PrepareSession() override;

private:
    void ProbeStructure();

    bool structureProbed_ = false;
    bool hasEmpAccount_ = false;
    bool hasSeveralBanks_ = false;
    bool hasGradeNotMin_ = false;
    bool hasCfgProvPlace_ = false;
    bool vedPerProbed_ = false;
    bool hasBankExportVedPer_ = false;
    int probeReads_ = 0;
};

// The program's workstation; throws when the current one is of another class.
TWgbkArm* GetWgbkArm();

// The spreadsheet reports' entry point of the employee list (pay slips):
// its period and norms lines; registering it again keeps the one there.
void RegisterCartotekaPoint();

// Program-wide flags set during the start.
bool& SvBExpLstVedExists();
bool& CurPodrFromFltEmp();

// The session's task table (orders and batch entry collect tasks in it).
inline const QString kTmpZdnTable = QStringLiteral("#TmpZdnTable");
