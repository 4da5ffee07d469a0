#pragma once

#include "platform/pg/pgconnection.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

// What the schemas of a database are as the server guards them, one line a
// fact: the database's owner; each schema's owner and grants; each table,
// view and sequence with its owner, its row security (on, forced) and its
// grants; each rule of row security; each trigger; each function with its
// owner, whether it runs as its owner, its settings (search_path) and its
// grants; each type and collation with its owner. Grants are written in
// one order, and an object's default grants as they are, so that two
// databases whose objects were granted in another order read alike.
inline QStringList SchemaWalk(PgConnection& c)
{
    const PgResult r = c.Exec(QStringLiteral(R"(
        WITH ns AS (SELECT oid, nspname FROM pg_namespace
                    WHERE nspname NOT LIKE 'pg!_%' ESCAPE '!' AND nspname <> 'information_schema')
        SELECT 'database owner ' || pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database()
        UNION ALL
        SELECT format('schema %s owner %s grants %s', n.nspname, pg_get_userbyid(s.nspowner),
                      (SELECT string_agg(a::text, ',' ORDER BY a::text) FROM unnest(COALESCE(s.nspacl, acldefault('n', s.nspowner))) a))
        FROM ns n JOIN pg_namespace s ON s.oid = n.oid
        UNION ALL
        SELECT format('relation %s kind %s owner %s rls %s forced %s grants %s', c.oid::regclass, c.relkind,
                      pg_get_userbyid(c.relowner), c.relrowsecurity, c.relforcerowsecurity,
                      (SELECT string_agg(a::text, ',' ORDER BY a::text) FROM unnest(COALESCE(c.relacl, acldefault((CASE c.relkind WHEN 'S' THEN 's' ELSE 'r' END)::"char", c.relowner))) a))
        FROM pg_class c JOIN ns n ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f')
        UNION ALL
        SELECT format('rule %s on %s for %s %s to %s using %s check %s', p.polname, p.polrelid::regclass, p.polcmd,
                      CASE WHEN p.polpermissive THEN 'permissive' ELSE 'restrictive' END,
                      (SELECT string_agg(CASE WHEN x = 0 THEN 'public' ELSE pg_get_userbyid(x) END, ',' ORDER BY 1)
                       FROM unnest(p.polroles) x),
                      pg_get_expr(p.polqual, p.polrelid), pg_get_expr(p.polwithcheck, p.polrelid))
        FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid JOIN ns n ON n.oid = c.relnamespace
        UNION ALL
        SELECT format('trigger %s on %s runs %s enabled %s', t.tgname, t.tgrelid::regclass, t.tgfoid::regproc,
                      t.tgenabled)
        FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN ns n ON n.oid = c.relnamespace
        WHERE NOT t.tgisinternal
        UNION ALL
        SELECT format('function %s owner %s definer %s settings %s grants %s', p.oid::regprocedure,
                      pg_get_userbyid(p.proowner), p.prosecdef, p.proconfig,
                      (SELECT string_agg(a::text, ',' ORDER BY a::text) FROM unnest(COALESCE(p.proacl, acldefault('f', p.proowner))) a))
        FROM pg_proc p JOIN ns n ON n.oid = p.pronamespace
        UNION ALL
        SELECT format('type %s owner %s', t.oid::regtype, pg_get_userbyid(t.typowner))
        FROM pg_type t JOIN ns n ON n.oid = t.typnamespace
        UNION ALL
        SELECT format('collation %s owner %s', l.collname, pg_get_userbyid(l.collowner))
        FROM pg_collation l JOIN ns n ON n.oid = l.collnamespace
        ORDER BY 1)"));
    QStringList lines;
    for (int i = 0; i < r.RowCount(); ++i)
        lines << r.TextAt(i, 0);
    return lines;
}

// The walks of two databases alike, or the facts of each that the other
// lacks.
inline ::testing::AssertionResult SameSchemas(const QStringList& made, const QStringList& copy)
{
    const QSet<QString> a(made.cbegin(), made.cend());
    const QSet<QString> b(copy.cbegin(), copy.cend());
    QStringList onlyMade = QSet<QString>(a).subtract(b).values();
    QStringList onlyCopy = QSet<QString>(b).subtract(a).values();
    if (onlyMade.isEmpty() && onlyCopy.isEmpty() && made.size() == copy.size())
        return ::testing::AssertionSuccess();
    onlyMade.sort();
    onlyCopy.sort();
    return ::testing::AssertionFailure() << "only in the database the suite made:\n  "
                                         << onlyMade.join(QStringLiteral("\n  ")).toStdString()
                                         << "\nonly in the copy:\n  "
                                         << onlyCopy.join(QStringLiteral("\n  ")).toStdString();
}
