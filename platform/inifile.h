#pragma once

#include "platform/exception.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Raised when an ini file cannot be written; the file on disk is then unchanged.
class EIniFileError : public Exception {
public:
    using Exception::Exception;
};

struct IniFileCache;

// An ini file with the semantics of the Windows private-profile functions,
// which the settings of the system rely on:
// - a file that is valid UTF-8 (with or without a byte-order mark) is read as
//   UTF-8, any other as code page 1251, and written back in the encoding it
//   came in, byte-order mark included; a new file is written in code page
//   1251, as the system's other programs expect. Lines end in CR LF when
//   written; CR LF, LF and CR alone are accepted on read;
// - "[name]" starts a section; "key=value" is an entry; a line whose first
//   non-blank character is ';' is a comment; blanks around section names,
//   keys and values are ignored;
// - sections and keys are compared without regard to case (Unicode, so
//   Cyrillic too); when a file holds a section or a key twice, the first one
//   wins and the later one is never seen;
// - a value enclosed in one pair of double or single quotes is read without
//   them;
// - lines that are none of the above (a key line without '=', an unclosed
//   "[", text before the first section) are kept on every write and ignored
//   otherwise.
//
// The file is parsed once and kept; a read looks at the file's identity,
// size and modification time and parses it again only when another program
// changed it, so changes by other programs are still seen at once. A missing
// or unreadable file reads as empty. Every write goes straight to the file:
// it changes only the lines it concerns (the rest stays byte for byte) and
// replaces the file atomically, so a failed write never leaves a truncated
// file; it creates the file when missing and raises EIniFileError when the
// file cannot be written. Writes are serialised between processes by a lock
// file beside the ini file: a write waits for it up to LockWaitMs and then
// raises EIniFileError; it never writes without it.
//
// Typed reads and writes go through ReadString and WriteString, so a derived
// class that overrides those two (and DeleteKey, EraseSection) sees them all.
class IniFile {
public:
    explicit IniFile(QString fileName);
    virtual ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& FileName() const { return fileName_; }

    // Every write leaves the file readable and writable by its owner alone
    // (for files that hold passwords).
    void SetOwnerOnly(bool on);

    // How long a write waits for another program's lock on the file.
    static inline int LockWaitMs = 30000;

    // The value of the first matching key of the first matching section, or
    // def when there is none. The whole value is returned, however long.
    virtual QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    // Sets the value of the first matching key; a missing key is added after
    // the last entry of its section, a missing section is added at the end of
    // the file. Line breaks in the value (which would split the line and
    // create other keys) are written as blanks.
    virtual void WriteString(const QString& section, const QString& ident, const QString& value);
    // Removes the key (every copy of it in the section that lookups see).
    virtual void DeleteKey(const QString& section, const QString& ident);
    // Removes the section with all its lines, and every later section of the
    // same name, so no stale copy comes to light afterwards.
    virtual void EraseSection(const QString& section);

    // One entry of WriteStrings.
    struct Entry {
        QString section;
        QString ident;
        QString value;
    };
    // WriteString for every entry, in order, as one write of the file.
    void WriteStrings(const QList<Entry>& entries);

    // Makes lines ("key=value", split at the first "=") the keys of the
    // section, in their order, as one write. The section keeps its place in
    // the file (a new one goes at the end), and blank lines and comments
    // after its last key stay; later copies of the section are removed. No
    // lines removes the section.
    void ReplaceSection(const QString& section, const QStringList& lines);

    // Names of all sections in file order, each once (the spelling of its
    // first appearance).
    virtual QStringList ReadSections() const;
    // Keys of the section in file order, each once; comments are not keys.
    virtual QStringList ReadSection(const QString& section) const;
    // "key=value" for every key of ReadSection, the value as ReadString gives it.
    QStringList ReadSectionValues(const QString& section) const;

    // Decimal, or hexadecimal with a leading "$" or "0x"; def when the value
    // is missing or is not a 32-bit integer.
    int ReadInteger(const QString& section, const QString& ident, int def) const;
    void WriteInteger(const QString& section, const QString& ident, int value);
    // A number other than 0 is true; def when the value is not a number.
    bool ReadBool(const QString& section, const QString& ident, bool def) const;
    // Written as "1" or "0".
    void WriteBool(const QString& section, const QString& ident, bool value);

    // True when the section has at least one key.
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;

private:
    QString fileName_;
    std::unique_ptr<IniFileCache> cache_;
};
