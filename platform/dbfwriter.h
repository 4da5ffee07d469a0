#pragma once

#include "platform/dbftable.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// A dBase III table built in memory and written in one go: character (C),
// numeric (N) and date (D) fields, no memo file. Character fields are
// encoded in code page 866 (or 1251) and padded with blanks; the header's
// language-driver byte names that code page, so readers decode it without
// being told. A character value longer than its field is cut to the field
// and remembered in Truncations(); one with characters the code page cannot
// hold (« » in 866, for one) is written with "?" in their place and
// remembered in Losses(), so the caller can tell the user of both; a
// number that does not fit its field is an error (a number is never cut).
class TDbfWriter {
public:
    explicit TDbfWriter(TDbfTable::Encoding encoding = TDbfTable::Encoding::Oem866);

    // Names of up to 10 ASCII characters; throws Exception otherwise.
    void AddField(const QString& name, char type, int length, int decimals = 0);
    // One record: a text per field, in field order (missing ones empty).
    // Numbers as text with "." (written right-aligned); dates as "yyyyMMdd"
    // or empty for no date (written as blanks). Throws Exception when a
    // number does not fit its field.
    void AddRecord(const QStringList& values);

    struct Truncation {
        int Record = 0; // 0-based
        QString Field;
        QString Value; // the whole value
    };
    const QList<Truncation>& Truncations() const { return truncations_; }
    struct Loss {
        int Record = 0; // 0-based
        QString Field;
        QString Value; // the whole value
        QString Lost;  // the characters written as "?", each once
    };
    const QList<Loss>& Losses() const { return losses_; }
    const QList<TDbfField>& Fields() const { return fields_; }
    int RecordCount() const { return records_; }

    // The file's bytes, with the date of writing in the header.
    QByteArray Bytes(const QDate& written) const;
    // Writes the file whole or not at all (a failed write leaves no half
    // file and keeps an older file of that name); throws Exception on failure.
    void Save(const QString& fileName, const QDate& written) const;

    // The language-driver byte of the code page: 0x26 (866), 0xC9 (1251).
    static char LanguageDriver(TDbfTable::Encoding encoding);

private:
    TDbfTable::Encoding encoding_;
    QList<TDbfField> fields_;
    QByteArray data_;
    int recordLength_ = 1;
    int records_ = 0;
    QList<Truncation> truncations_;
    QList<Loss> losses_;
};
