#pragma once

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "tests/support/testrole.h"

#include <memory>

// An administrator of the suite who is not the server's superuser: a login
// that is a member of lw_admins and of nothing else, with a session of the
// program of his own on the database of params and a query on it.
class SuiteAdmin {
public:
    SuiteAdmin(PgConnection& super, const QString& prefix, const QString& sessionName, const PgParams& params)
        : role_(super, prefix)
    {
        super.Exec(QStringLiteral("GRANT lw_admins TO %1").arg(PgQuoteIdent(role_.Name())));
        session_ = Open(sessionName, params);
        query_ = std::make_unique<TLwQuery>(session_.get());
    }

    const QString& Name() const { return role_.Name(); }
    TLwQuery& Query() { return *query_; }
    // A further session of his, on the database of params.
    std::unique_ptr<TLwDatabase> Open(const QString& sessionName, PgParams params) const
    {
        auto session = std::make_unique<TLwDatabase>();
        session->SetDatabaseName(sessionName);
        session->ErrOnNoUsr = false;
        params[QStringLiteral("user")] = role_.Name();
        session->SetConnectParams(params);
        session->Open();
        return session;
    }

private:
    TestRole role_;
    std::unique_ptr<TLwDatabase> session_;
    std::unique_ptr<TLwQuery> query_;
};
