#pragma once

#include "platform/exception.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <optional>

// A dBase table file read whole into memory: its field descriptions and its
// records. Character fields are decoded from the DOS code page 866 (the page
// the finance authorities publish their files in) or, when asked, from the
// Windows page 1251.
//
// The file is checked when opened: a header or field list that ends early,
// or records that do not all fit in the file, raise EDbfDamaged naming the
// first record that cannot be read, so a caller never imports half a file.
class EDbfDamaged : public Exception {
public:
    using Exception::Exception;
};

struct TDbfField {
    QString name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
    int offset = 0; // within the record, after the deletion mark
};

class TDbfTable {
public:
    enum class Encoding { Oem866, Windows1251 };

    // Reads and checks the file; raises Exception when it cannot be opened and
    // EDbfDamaged when its contents are broken.
    TDbfTable(const QString& fileName, Encoding encoding);
    // The same over bytes already read (fileName only names it in messages).
    TDbfTable(const QByteArray& bytes, const QString& fileName, Encoding encoding);

    // The code page the file's header declares (its language byte, which
    // our own writer sets too); none for a byte of another page, or a file
    // that cannot be read.
    static std::optional<Encoding> DeclaredEncoding(const QString& fileName);
    static std::optional<Encoding> DeclaredEncoding(const QByteArray& header);

    int RecordCount() const { return recordCount_; }
    const QList<TDbfField>& Fields() const { return fields_; }
    // The field's index, names compared without regard to case; -1 if none.
    int FieldIndex(const QString& name) const;
    // Whether the record carries the deletion mark.
    bool IsDeleted(int record) const;
    // The field's text as stored, blanks kept (numbers and dates as written).
    QString Text(int record, int field) const;
    // The code page the header's language driver byte names; fallback for a
    // byte that names none.
    static Encoding EncodingOf(quint8 languageDriver, Encoding fallback);

private:
    void Parse(const QString& fileName);

    QByteArray bytes_;
    Encoding encoding_;
    QList<TDbfField> fields_;
    int recordCount_ = 0;
    int headerLength_ = 0;
    int recordLength_ = 0;
};

// A dBase file read record by record, for files too large to hold: only the
// header and one record are in memory. The header is checked as TDbfTable
// checks it (a record count the file cannot hold raises EDbfDamaged before
// the first record), and character fields are decoded in the code page the
// header names, or the fallback when it names none.
class TDbfStream {
public:
    TDbfStream(const QString& fileName, TDbfTable::Encoding fallback);

    int RecordCount() const { return recordCount_; }
    const QList<TDbfField>& Fields() const { return fields_; }
    int FieldIndex(const QString& name) const;
    TDbfTable::Encoding GetEncoding() const { return encoding_; }
    // Reads the next record; false after the last. Raises EDbfDamaged when
    // the file ends inside a record.
    bool Next();
    // The number of the record read last, from 0.
    int Current() const { return current_; }
    bool IsDeleted() const;
    QString Text(int field) const;

private:
    QFile file_;
    QString fileName_;
    TDbfTable::Encoding encoding_ = TDbfTable::Encoding::Oem866;
    QList<TDbfField> fields_;
    QByteArray record_;
    int recordCount_ = 0;
    int headerLength_ = 0;
    int recordLength_ = 0;
    int current_ = -1;
};
