#pragma once

#include "payroll/exchange/exchangefile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;

// The reading side of the period exchange file (payroll/exchange/
// exchangefile.h). Every value of a row is taken apart into a typed value
// here; nothing of the file's text ever reaches the server as SQL: the
// values travel as data (COPY), and table and column names are looked up in
// the database's own catalogue.

// One value of a row as the file spells it: NULL, a quoted text (its pieces
// and +NCHAR(n)+ joined), or a bare token (a number, 0x…).
struct TExchangeValue {
    bool Null = false;
    bool Quoted = false;
    QString Text;
};

// Splits a row's literals at the commas between them. False, with what is
// wrong in problem, for a quote that is never closed, a "+" that joins
// nothing, an NCHAR without a code, or anything after a closing quote but
// "+", "," or the end.
bool SplitExchangeRow(const QString& row, std::vector<TExchangeValue>& values, QString& problem);

// The value in the text form of COPY for a column of that kind: dates
// 'MM/DD/YYYY[ HH:NN:SS[.ZZZ]]' become ISO, booleans t/f, bytes \x…, GUIDs
// lose their braces; numbers must read as numbers. width is the column's
// declared character length (-1 without one). False with the problem in
// Russian ("неправильная дата …", "слишком длинное значение …").
bool ExchangeValueToCopy(const TExchangeValue& value, TExchangeKind kind, int width, QString& out, QString& problem);

// The body of an exchange file, read string by string. Strings come in code
// page 1251; a string that is valid UTF-8 with letters beyond ASCII is
// taken for a file written in another code page.
class TExchangeBodyReader {
public:
    TExchangeBodyReader(QIODevice& body, const QString& fileName);

    // The next string; false at the end of the body. Throws EExchangeError
    // naming the file and the place when the body is cut short.
    bool Next(QString& text);
    // The last string read is valid UTF-8 with letters beyond ASCII: the
    // file was written in another code page. The caller refuses it once it
    // knows the place.
    bool NotCp1251 = false;
    inline static const char16_t kNotCp1251[] = u"текст записан не в кодировке Windows-1251";

    // Where the reader is: the current table and the row within its block.
    QString Block;
    qint64 Row = 0;
    qint64 Position() const;
    qint64 Size() const;

    // "Файл \"name\", таблица X, строка n: " followed by the problem.
    QString Place(const QString& problem) const;

private:
    // One length-prefixed string, as ReadLenString reads it, against the
    // size taken once: asking a file for its size costs a system call, and
    // a body holds hundreds of thousands of strings.
    bool ReadString(QByteArray& out);

    QIODevice& body_;
    QString fileName_;
    qint64 size_ = 0;
    qint64 pos_ = 0;
};

// The header of an exchange file on disk, with the dialog's messages: "Нет
// имени файла", "Нет такого файла", and those of ReadExchangeHeader after
// "Файл \"name\": ".
TExchangeHeader ReadExchangeFileHeader(const QString& fileName);

// Unpacks the body of the exchange file into body (emptied first). Throws
// EExchangeError naming the file for a damaged or cut-short body, or one
// followed by bytes the packing did not write.
void UnpackExchangeFile(const QString& fileName, QIODevice& body);
