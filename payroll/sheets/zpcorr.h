#pragma once

#include "libmain/refs/sprref.h"

#include <QHash>
#include <QString>

class PgConnection;

class TTableRec;

inline constexpr int kZpCorrRefNumber = 224;

// The recipients of payments (book 224, table ZpCorr): legal entities and
// individuals to whom deductions are paid, each pointing to an entry of
// the legal entities' (MainSpr 1) or the individuals' (MainSpr 2) book,
// with bank details and the kind of payment document (cType).
class TZpCorrRefClass : public TGrpRefClass {
public:
    explicit TZpCorrRefClass(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

TZpCorrRefClass* GetZpCorrRef();
void RegisterZpCorrRef();

// The kinds of payment document: 1 "Перечислено в банк", 2 "Почтовый
// перевод", 3 "Перечисл.физ.лицу", 4 "Получ.в кассе"; empty for any other.
QString CorrDocTypeName(int cType);

// The card's rules on a recipient's record:
// a change of source (MainSpr) empties the copied details and makes the
// kind of document follow the source (legal entity: bank, individual:
// postal order);
void ResetCorrForSource(TTableRec& rec);
// an entry chosen in the legal entities' (mainSpr 1) or individuals' book
// gives its details; what the other source would give is emptied. entry
// holds the entry's columns by their lower-case names (an individual's full
// name as "fio").
void CopyCorrFromEntry(TTableRec& rec, int mainSpr, const QHash<QString, QString>& entry);
// The entry of the legal entities' (1) or individuals' (2) book as
// CopyCorrFromEntry takes it; empty when there is none.
QHash<QString, QString> ReadCorrEntry(PgConnection& connection, int mainSpr, int code);
