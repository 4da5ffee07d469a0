#pragma once

#include "libmain/settings/aliasfile.h"
#include "platform/pg/pgconnection.h"

#include <QDir>
#include <QStringList>

// The clerk's computer names the database by the alias a program looks for
// first, in an alias file of the test's own folder: a program started as its
// main installs it finds its database there, not on a private local server.
// UseAliasFile(QString()) ends it.
inline void UseClerkAlias(const QString& folder, const PgParams& params)
{
    UseAliasFile(QDir(folder).filePath(QString::fromLatin1(kAliasFileName)));
    QStringList alias;
    for (auto it = params.begin(); it != params.end(); ++it)
        alias << it.key() + u'=' + it.value();
    WriteAlias(QString::fromLatin1(kFirstRunAlias), alias);
}
