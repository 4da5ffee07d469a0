#pragma once

#include "platform/currency.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TXmlNode;

// Income certificates prepared elsewhere in the older 2-NDFL format
// ("4.00001", root НДФЛ2) read into the certificate tables as outgoing
// certificates of the current place under one packet. The whole file is one
// transaction: a Cancel at a duplicate question, or a failed write, leaves
// every certificate as it was.

// The reason the name (without folder and extension) is not one of a
// certificate file; empty when it is.
QString CheckNdfl2ImportName(const QString& baseName);
// The reason the loaded file is not a 4.00001 certificate file named
// baseName; empty when it is.
QString CheckNdfl2ImportRoot(const TXmlNode& root, const QString& baseName);

// One line of a certificate: Kind 0 an income (month, income and deduction
// code), Kind 2 a deduction (code and sum only).
struct TNdfl2ImportLine {
    int Kind = 0;
    int Month = 0;
    QString IncShifr;
    Currency LstSum;
    QString DedShifr;
    Currency DedSum;
};

// What one "Справка" element says, with its problems.
struct TNdfl2ImportCert {
    int Position = 0;
    // Columns of IncDocs and their values, by kind; DateReg among the dates.
    QHash<QString, QString> Texts;
    QHash<QString, QDate> Dates;
    QHash<QString, Currency> Money;
    QHash<QString, int> Ints;
    QList<TNdfl2ImportLine> Lines;
    QString Family, Name, Patronymic, Inn;
    QDate BirthDay;
    int Year = 0;
    // The protocol block of the certificate (header first); empty when
    // every check passed.
    QStringList Protocol;
    // A check the certificate cannot be stored without failed.
    bool Fatal = false;
};

// Applies the element-to-column mapping with its checks. docKinds maps the
// codes of the identity document kinds to their keys; widths the text
// columns to their widths (a longer value is refused, never cut).
TNdfl2ImportCert ReadNdfl2Certificate(const TXmlNode& cert, int position, const QHash<QString, int>& docKinds,
                                      const QHash<QString, int>& widths);

enum class TDuplicateAnswer { Update, Skip, Cancel };
// Asked for a certificate already stored: the question's text.
using TDuplicateQuestion = std::function<TDuplicateAnswer(const QString& text)>;

// The question box (Yes, No, Cancel) with the caption: Yes updates, No
// skips (or adds anew, as the caller takes it), Cancel ends the import.
TDuplicateAnswer AskDuplicate(const QString& text, const QString& caption);
// The open dialog "Открыть файл" for import files in the folder remembered
// under the database settings' section and key, which then remember the
// folder chosen. Empty on cancel.
QString ChooseImportFile(const QString& section, const QString& key);
// Runs an import, showing its error (a refused file, a database error) and
// answering false after it.
bool RunImportShowingError(const std::function<void()>& import);

struct TNdfl2ImportResult {
    bool Cancelled = false;
    int Imported = 0;
    int Failed = 0;
    QStringList Protocol;
};

// Imports the file into packet at place (the certificates' Place). A name
// or format that is wrong, a file that cannot be read, throws Exception with
// the message; Cancel at a duplicate rolls everything back and answers
// Cancelled. Database errors throw after the rollback.
TNdfl2ImportResult ImportNdfl2File(const QString& path, int packet, int place, const TDuplicateQuestion& ask);

// The clerk's road: the open dialog (its folder remembered in the database
// settings), the import with the duplicate question, then the messages and
// the protocol. True when no certificate failed.
bool ImportNdfl2Xml(int packet);
