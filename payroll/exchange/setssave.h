#pragma once

#include <QList>
#include <QString>

#include <functional>

// A table of the settings copy and which of its rows (empty: all).
struct TExpTab {
    QString Table;
    QString Where;
};

// The configuration tables in the order of the copy and its restore; with
// chosen employees (ZpEmp.KeyEmp) the characteristic values of those
// employees join ZpValPrz and the tables of their data follow.
QList<TExpTab> SetsSaveTables(const QList<int>& empKeys);

// The folder as typed, without blanks around it and a trailing separator.
QString CleanSetsFolder(const QString& text);

// What the index of a copy tells about it ("Info" of SetsSave.xml).
struct TSetsSaveInfo {
    QString UserName;
    QString FullName;
    QString Date; // dd.mm.yyyy hh:nn:ss
    QString ProgramName;
    QString ProgramParam;
    QString ServerName;
    QString ServerVersion;
    QString DatabaseName;
    QString EmpCodes; // the chosen keys, comma-separated
};

inline constexpr char16_t kSetsIndexFile[] = u"SetsSave.xml";
inline constexpr char16_t kSetsSaved[] = u"Настройка сохранена.";
inline constexpr char16_t kSetsCopied[] = u"Настройка скопирована.";

// The organisation's settings copied into another database through a
// folder: one rowset file "_<table>.xml" a table (libmain/print/
// recordsetfile.h) and the index SetsSave.xml in windows-1251, which names
// every table written with its file and row count, empty tables too, so a
// restore empties in the target what was empty here.
//
// A restore is one transaction: each table listed loses the rows the copy
// covers (a whole configuration table; of an employee table only the rows
// of the employees the copy was made for, everyone else's stay) and gets the
// file's rows. A table that fails may be passed over (OnError) without
// undoing the others; a refusal undoes the whole restore. Only one exchange
// operation runs at a time in a database.
class TSetsSave {
public:
    // Before each table: its number from 1, the count, its name.
    std::function<void(int position, int count, const QString& table)> OnProgress;
    // A table failed: its name (the file's name on restore) and the error;
    // true goes on with the next table, false ends the run with the error.
    // Without a handler the run ends.
    std::function<bool(const QString& name, const QString& error)> OnError;

    // Writes the copy into the folder (made when missing). Throws Exception
    // for a folder that cannot be made ("Невозможно создать папку ...") or
    // the error of a table the run ended on; the index is then not written.
    void Save(const QString& folder, const QList<int>& empKeys, const TSetsSaveInfo& info);

    // Restores a copy; false, with Message(), when the folder holds no index
    // ("Не найден файл импорта ..."), the index is none ("Файл ... не является
    // файлом импорта") or names no tables ("Отсутсвует секция файлов").
    // Throws the error of a table the run ended on; nothing then changes.
    bool Restore(const QString& folder);

    const QString& Message() const { return message_; }
    // The index read by the last restore.
    const TSetsSaveInfo& Info() const { return info_; }

private:
    QString message_;
    TSetsSaveInfo info_;
};
