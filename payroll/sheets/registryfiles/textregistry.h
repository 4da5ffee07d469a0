#pragma once

#include "payroll/sheets/registryfiles/beoptions.h"
#include "payroll/sheets/registryfiles/registrydata.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

// The lines of a registry file built in memory: the text lines, the sum of
// the employee lines written, and the registry lines left out (no account).
struct TBuiltRegistry {
    QStringList Lines;
    Currency Total;
    int Written = 0;
    QList<TRegistryLine> Omitted;
};

// The fixed-width registry laid out by the options: the title lines (text
// then value up to its first "="), one line per registry line with an
// account, then the total line ("total text", a blank, the sum) and, when
// asked, the total in words in parentheses.
TBuiltRegistry BuildTextLines(const TBEOptions& options, const QList<TRegistryLine>& lines);

// The cell of a column appended to a line of length lineLength: blanks up to
// the column's start, the value padded to the width (a longer value whole),
// and for a column without a start one separating blank.
QString TextCell(const TBEColumn& column, int lineLength, const QString& value);

// Where the sum stands in an employee line (1-based) and how wide it is, as
// the cells are built when every value fits its width.
int SumColumnPosition(const TBEOptions& options, int* width);

// Reads the sums back from the file's lines (the title lines skipped, the
// total line ends them) and compares them with expected. Throws Exception
// when a sum cannot be read as a number.
bool CheckTextFileSum(const TBEOptions& options, const QStringList& lines, Currency expected);

// The lines as a file of the code page 866 (or 1251), each ended by CR LF.
QByteArray EncodeLines(const QStringList& lines, bool oem866);
// A file's lines back as text (CR LF or LF ends a line).
QStringList DecodeLines(const QByteArray& bytes, bool oem866);

// The name the save dialog offers: "r" + number + "_" + date as ddmmyy + ".txt".
QString TextRegistryFileName(const TRegistryFileHeader& header);

// The save of a registry file: locks the registry, builds the file from its
// lines, writes it, reads it back and checks its sum against the sum of
// the lines with an account (read from the database apart from the
// writer), and only then counts the save (SavesCount + 1) and logs it, in
// one transaction. Messages go through the dialog seam: a write failure,
// a read-back failure or a sum mismatch is an error and nothing is counted
// (the file that failed its check stays for the clerk to look at); lines
// left out for want of an account are listed; "Сохранение завершено." only
// when all went well. closedOnly refuses an open registry.
struct TRegistryFileKind {
    bool ClosedOnly = false;
    bool Oem866 = true;
    std::function<TBuiltRegistry(const TRegistryFileHeader&, const QList<TRegistryLine>&)> Build;
    std::function<bool(const QStringList& lines, Currency expected)> Check;
};
bool SaveRegistryFile(PgConnection& connection, int registryId, const QString& fileName, const TRegistryFileKind& kind);

// The fixed-width file ("Сохранить": closed registries only) and the Moscow
// bank's layout of it (any registry); the options are loaded afresh.
bool SaveTextRegistry(PgConnection& connection, int registryId, const QString& fileName);
bool SaveMoscowTextRegistry(PgConnection& connection, int registryId, const QString& fileName);

// The save counter and the log entry of a save, on the caller's transaction.
void RecordRegistrySave(PgConnection& connection, const TRegistryFileHeader& header, const QString& fileName);
// The text of the log entry.
QString RegistrySaveLogText(const TRegistryFileHeader& header, const QString& fileName);
