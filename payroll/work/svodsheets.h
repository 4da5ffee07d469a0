#pragma once

#include "libmain/arm/armsection.h"
#include "libmain/refs/refclass.h"

#include <QList>
#include <QPair>

#include <functional>

// The book of summary sheets (244): named sets of sum columns over the
// payroll results; the name is its only shown column.
class TSvodRef : public TRefClass {
public:
    static constexpr int kNumber = 244;
    explicit TSvodRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};
void RegisterSvodRef();
// The window classes of the book's list and card, named by the summary
// reports when they register; empty: the common ones.
struct TSvodRefWindows {
    QString List;
    QString Card;
};
TSvodRefWindows& SvodRefWindows();

// The workstation section "Своды": the summary sheets the reports menu
// offers.
class TSvSection : public TCustomArmSection {
public:
    static const QString kName; // "Своды"
    // The sheets not deleted, by number: (ID, Name); none without the table.
    QList<QPair<int, QString>> ReadSheets() const;
};
void RegisterSvSection();
TSvSection* GetSvSection();

// Opens the run window of the sheet of that number; set by the library of
// the summary reports. Without it the sheets are listed, disabled.
std::function<void(int sheetID)>& OpenSvodSheetHook();
