/*
 * Ties each record class to its table by handing TTableRec a database name, a table name and a key
 * column. The constructors hold no other logic, so these strings are the whole link between a
 * class and its table, and a wrong one shows only at run time. The records work independently and
 * have just the key name constant in common.
 */
#include "davoruz/core/increcords.h"

#include "libmain/db/lwdatabaselist.h"

namespace {
// Key column of the tables below except IncDocs, which is keyed by DocKey.
const QString kId = QStringLiteral("ID");
}

// The current database is asked for at construction, so it must be chosen before the record is
// created.
TIncDocRec::TIncDocRec() : TTableRec(GetCurDatabaseName(), QStringLiteral("IncDocs"), QStringLiteral("DocKey"))
{}

TIncInvSpravRec::TIncInvSpravRec() : TTableRec(GetCurDatabaseName(), QStringLiteral("IncInvSprav"), kId)
{}

TIncNdfl6Rec::TIncNdfl6Rec(const QString& databaseName) : TTableRec(databaseName, QStringLiteral("IncNdfl6"), kId)
{}

TIncNdfl6LstRec::TIncNdfl6LstRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("IncNdfl6Lst"), kId)
{}

TSocPayRec::TSocPayRec(const QString& databaseName) : TTableRec(databaseName, QStringLiteral("IncPay"), kId)
{}

TIndSvedRec::TIndSvedRec(const QString& databaseName) : TTableRec(databaseName, QStringLiteral("IncIndSved"), kId)
{}

TIndSvedRec3::TIndSvedRec3(const QString& databaseName) : TTableRec(databaseName, QStringLiteral("IncIndSved3"), kId)
{}

TIndSvedLstRec3::TIndSvedLstRec3(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("IncIndSvedLst3"), kId)
{}

TIndSvedRecM::TIndSvedRecM(const QString& databaseName) : TTableRec(databaseName, QStringLiteral("IncSvedM"), kId)
{}

TIndSvedRec4::TIndSvedRec4(const QString& databaseName) : TTableRec(databaseName, QStringLiteral("IncIndSved4"), kId)
{}

TIndSvedLstRec4::TIndSvedLstRec4(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("IncIndSvedLst4"), kId)
{}

TISStagRec::TISStagRec(const QString& databaseName) : TTableRec(databaseName, QStringLiteral("IncISStag"), kId)
{}

TISStag4Rec::TISStag4Rec(const QString& databaseName) : TTableRec(databaseName, QStringLiteral("IncISStag4"), kId)
{}
