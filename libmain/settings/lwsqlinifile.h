#pragma once

#include "libmain/settings/lwinifile.h"

#include <QString>
#include <QStringList>

#include <memory>

class TLwQuery;

// The program's settings file, which follows the workstation into the
// database. Until activated it is a plain local file (TLwIniFile). Activated
// on a database that has the table LwSqlIniFile, it keeps a file row for this
// workstation and file (Kind 0: Section the workstation key, Ident the file's
// full path) and one value row per key (Kind 2, FileId the file row, or 0 for
// a section listed in CommonSections, whose values every workstation shares):
// - activation copies the table into the local file when the workstation
//   already has a file row, else creates the row and copies the local file
//   into the table;
// - reads come from the local file, except a common section's, which is read
//   from the table;
// - writes, key deletions and section erasures go to the table and then to
//   the local file. A write replaces the value row inside one transaction, so
//   a failure leaves the old value in place.
// Every key of section "Aliases" and the keys "shuser", "UpdateFromFile",
// "FtpHost", "FtpUsername", "FtpPassword" and "FtpDir" of "boot" always come
// from the local file and are never copied into the table.
//
// While active, a statement error raises EQueryException (the query
// wrapper's error) and the local file is then not written for that call.
// The table keeps values whole (its Value column is text); a section or key
// wider than its column is cut to the column's width in the table.
//
// The workstation key is sent as a text literal built on this computer
// (PostgreSQL cannot tell the client's host name).
class TLwSqlIniFile : public TLwIniFile {
public:
    explicit TLwSqlIniFile(QString fileName);
    ~TLwSqlIniFile() override;

    // Sections shared by all workstations, compared without case.
    QStringList CommonSections;

    void SetDatabaseName(const QString& name);
    QString GetDatabaseName() const;
    // true activates (a missing table or any error leaves it a plain file,
    // silently); false deactivates.
    void SetActive(bool active);
    bool Active() const { return active_; }
    // Active and the connection not given up as lost.
    bool SqlReady() const;
    int FileId() const { return fileId_; }

    QString ReadString(const QString& section, const QString& ident, const QString& def) const override;
    void WriteString(const QString& section, const QString& ident, const QString& value) override;
    void DeleteKey(const QString& section, const QString& ident) override;
    void EraseSection(const QString& section) override;

    // The workstation key: host name, "_", the first IP address of the host
    // name and "_", the adapter address; a missing part is left out with its
    // separator.
    static QString WorkstationKey();
    // The key this object uses: WorkstationKey() unless set (the
    // administrator program edits other workstations' rows; tests act as two
    // workstations).
    const QString& StationKey() const { return stationKey_; }
    void SetStationKey(const QString& key) { stationKey_ = key; }
    // Keys never taken from the table.
    static bool IsLocalOnly(const QString& section, const QString& ident);

private:
    bool IsCommon(const QString& section) const;
    int FileIdFor(const QString& section) const;
    void Activate();
    void LoadFromTable();
    void CopyToTable();
    void Run(const QStringList& lines, bool open) const;
    // Quoted and cut to the widths of the table's columns.
    QString SectionLiteral(const QString& section) const;
    QString IdentLiteral(const QString& ident) const;

    std::unique_ptr<TLwQuery> query_;
    QString databaseName_;
    QString stationKey_;
    bool active_ = false;
    int fileId_ = 0;
    int sectionWidth_ = 0;
    int identWidth_ = 0;
};
