/*
 * Lets tests check a written XML file with the external xmllint program and read files back as raw
 * bytes.
 */
#pragma once

#include "tests/support/testpaths.h"

#include <QFile>
#include <QProcess>
#include <QString>

// xmllint's verdict on the file against one of the program's schemas
// (davoruz/xml/schemas/<schema>): empty when valid.
inline QString LintAgainstSchema(const QString& path, const QString& schema)
{
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                           TestSourceDir() + QStringLiteral("/davoruz/xml/schemas/") + schema, path});
    // This is also false when xmllint could not be started, so a machine without it fails the
    // test.
    if (!lint.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    // xmllint writes to the error stream on success too, so the exit code decides.
    return lint.exitCode() == 0 ? QString() : QString::fromUtf8(lint.readAllStandardError());
}

inline QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
