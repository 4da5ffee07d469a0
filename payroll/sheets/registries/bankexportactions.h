#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class QObject;

// The exports of the registry list (files for the banks, prints, the file
// layout options) are written apart from the list: each registers itself
// here under the component name of its menu item or button, and the list
// calls what is registered. An item without an action tells the user that
// the format is not available.
//
// Names: "btnSave" (fixed-width text file), "btnForBank" ("IMPORT.DBF"),
// "nPrintReestr", "nPrReeKosel", "nPrintReestrExcel", "nPrintReestrAlfa",
// "NExportOptionsMI", "nExpXML", "nExpSB", "TBItem3", "nExpVTB24".

// What an export gets: the registry's key and the current row of the list
// query by field name (ID, RegNum, TypeCode, VedPer when the column
// exists, RegDate, TypeName, Comm, PPNum, PPDate, IsClosed, SavesCount,
// RegName, RSum, RecCount, BnkName, BnkShifr, BnkRegNum, BnkRegDate; an
// empty map for the layout options), and the list window as parent of
// its dialogs. A report item of several output kinds gives the kind
// clicked (1 print, 2 preview, 6 settings, 7 template editing; 0 for a
// plain item) and the name of the report it stands for.
struct TBankExportRequest {
    int RegistryId = 0;
    QVariantMap Row;
    QObject* Window = nullptr;
    int Kind = 0;
    QString ReportName{};
};
// Runs the export; answers whether the list should be read again (a save
// counts in SavesCount).
using TBankExportAction = std::function<bool(const TBankExportRequest&)>;

// Registers (or replaces) the action of a name; an empty action removes it.
void RegisterBankExportAction(const QString& name, TBankExportAction action);
// The action of a name; empty when none is registered.
TBankExportAction FindBankExportAction(const QString& name);
