#pragma once

#include "libmain/refs/refclass.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>

class TLwQuery;

// Budget classification codes: book 38 lists every code, 45 and 46 the same
// table kept to codes of 20 and of 23 characters. All three share the name
// "CBC", so they share settings.
inline constexpr int kCbcRefNumber = 38;
inline constexpr int kCbc20RefNumber = 45;
inline constexpr int kCbc23RefNumber = 46;
inline constexpr int kCbcMinShifrLength = 20;
inline constexpr const char* kCbcTable = "CBCRef";

class TCBCRef : public TRefClass {
public:
    explicit TCBCRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// A CBC book that offers only codes of one length.
class TCbcLengthRef : public TCBCRef {
public:
    TCbcLengthRef(TRefListClass* list, int length) : TCBCRef(list), length_(length) {}
    void ActiveCond(QString& text) const override;

private:
    int length_;
};

class TCbc17Ref : public TCbcLengthRef {
public:
    explicit TCbc17Ref(TRefListClass* list) : TCbcLengthRef(list, 20) {}
};

class TCbc20Ref : public TCbcLengthRef {
public:
    explicit TCbc20Ref(TRefListClass* list) : TCbcLengthRef(list, 23) {}
};

// The card's refusal of a shifr too short to be a code; empty when it will do.
QString CbcShifrError(const QString& shifr);

// The list's condition on validity: in force (no end date or one still
// ahead), or with actual off only the codes that have expired.
QString CbcActualCond(const QString& aliasPrefix, bool actual);
// The condition of the user's own subset of codes (settings "Boot",
// "FltUsrCbc": a list of keys); empty while the subset is empty.
QString CbcUserSubsetCond();
QString CbcUserSubset();
void SetCbcUserSubset(const QString& keys);

// Turns the deletion mark of the rows over (marked rows lose it, the others
// get it), in one statement.
void ToggleDelMarks(TLwQuery& query, const QString& table, const QString& keyField, const QList<int>& keys);
// Closes the validity of the codes at the date; false (the error shown) when
// the server refuses.
bool SetCbcEndDate(TLwQuery& query, const QList<int>& keys, TDateTime date);

// Registers books 38, 45 and 46.
void RegisterCbcRefs();
