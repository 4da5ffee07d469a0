#pragma once

#include <QString>

// How a payroll sum finds its row of the posting configuration (ZpCfgProv).
// A sum lives in a working table with the columns NuCode, Podr, Kat,
// KatRoot, Bud, GrpCode, ClcID (0 when missing; KatRoot the category group
// one level above Kat, NULL outside any group) and CfgCode, which the
// statements below fill.

// Sets KatRoot of every row of the table with a category: the group of the
// categories book whose path holds the category directly.
QString CfgProvKatRootSql(const QString& table);

// Sets CfgCode of every row of the table to the configuration row that
// posts it, NULL when none does. A row is a candidate when each of its
// attributes is 0 (any) or the sum's own (the category also the sum's
// group; ClcID and the other attributes NULL count as 0). Among candidates
// the attributes rank in this order: the code, the category (the sum's own
// category before its group, before any), the subdivision, the place (only
// with place > 0, where the table has the column), the budget, the group,
// the calculation; a named value beats 0. Rows that rank alike go by
// their key, so the same configuration always posts the same way.
// place: the calculation place the sums belong to, or 0 to leave the
// place column out (a table without it, or postings that ignore it).
QString CfgProvMatchSql(const QString& table, int place);

class PgConnection;

// The attributes that make a configuration row: no two rows may have the
// same ones (0 and NULL count alike).
struct TCfgProvKey {
    int NuCode = 0;
    int GrpCode = 0;
    int Bud = 0;
    int Podr = 0;
    int Place = 0;
    int Kat = 0;
    int ClcID = 0;
};

// Takes the configuration for the caller's transaction: two clerks saving
// rows at once check and write one after the other.
void LockCfgProv(PgConnection& connection);
// True when a row other than id has the same attributes (the place only
// with withPlace, a table that has the column).
bool CfgProvTaken(PgConnection& connection, const TCfgProvKey& key, int id, bool withPlace);
