#pragma once

#include "libmain/refs/sprref.h"

class TDBFlt;
class TFltField;
class TFltSelect;

inline constexpr int kSbdRefNumber = 10;

// The organisation's subdivisions (book 10, table "subdivision"): a grouped
// book shown with its group tree. Rows without a path are put into the
// root when the book is made, so that the tree shows them.
class TSbdRefClass : public TGrpRefClass {
public:
    explicit TSbdRefClass(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    void AfterInit() override;
    QObject* CreateEventer(QObject* editor) override;
};

// The kind under which the windows register the subdivisions' look-up
// behaviour (see refeventers.h).
inline const QString kSbdEventerKind = QStringLiteral("Sbd");

// The subdivision book of the current database; kept once found.
TCustomRef* SbdRef();

// Adds the choice "Подразделение" over book 10 on the field; choosing a
// group takes in all subdivisions below it.
TFltSelect* AddFltSbd(TDBFlt& filter, TFltField* parent, int index, const QString& field, const QString& ident);

// Registers book 10 with its class.
void RegisterSbdRef();
