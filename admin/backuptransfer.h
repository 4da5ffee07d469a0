#pragma once

#include "platform/pg/pgconnection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TLwDatabase;

// Tables with their rows and indexes carried from a database of one server
// into a database of another (or of the same) server. Each side is a
// connection of its own: the rows stream from the source's COPY … TO STDOUT
// into the destination's COPY … FROM STDIN, never through a linked server.
// Every table is carried in one transaction of the destination: its old
// table dropped (or emptied), made again, filled and indexed, or, when any
// step fails, left as it was.

// One side as the window shows it.
struct TTransferSide {
    bool Connected = false;
    QString Server;
    QString Database;
    // host and port the side's server answers on: two names of one server
    // are one server.
    QString Address;
};

enum class TTransferField { None, SrcServer, SrcDatabase, DstServer, DstDatabase };

struct TTransferRefusal {
    QString Text;
    TTransferField Field = TTransferField::None;
};

// The checks before a run, in their order: source connected, its
// database, destination connected, its database, and the two not the same
// database of one server (names compared without case).
TTransferRefusal CheckTransfer(const TTransferSide& source, const TTransferSide& destination);

// A part of a table's key range read by one statement of the source:
// From ≤ key < To. The destination takes every part as one copy.
struct TTransferSlice {
    qint64 From = 0;
    qint64 To = 0;
};

// The slices of an identity range: none (one statement for the whole
// table) for a range of at most 1000 values; otherwise about a hundred
// slices of at least 1000 values from min, the last one reaching past max.
QList<TTransferSlice> TransferSlices(qint64 min, qint64 max);

// The host and port of the connection parameters ("host:port").
QString ServerAddress(const PgParams& params);

// The databases of the server a maintenance connection is open on that one
// may connect to, templates left out, sorted.
QStringList ServerDatabaseNames(PgConnection& maintenance);

// The tables of the database's current schema, sorted; the mask as the
// framework's search masks read it ("*" at an end a wildcard).
QStringList ServerTableNames(PgConnection& database, const QString& mask);

// The source tables whose names the destination does not have (case
// ignored), in the source's order.
QStringList NewTableNames(const QStringList& source, const QStringList& destination);

enum class TTransferOp { Recreate, Truncate, Delete };

// Carries tables from the source into the destination, or, with Script set,
// writes the statements of that into it (each followed by "GO"), reading the
// source's structure but changing nothing.
class TTableTransfer {
public:
    TLwDatabase* Source = nullptr;
    TLwDatabase* Destination = nullptr;
    TTransferOp Op = TTransferOp::Recreate;
    // Where a script goes; nullptr: the statements run.
    QStringList* Script = nullptr;
    // The source as a script names it (server.database).
    QString SourceTitle;
    std::function<void(const QString& text)> Status;

    // One table (its name in the source's current schema). Throws the
    // failing statement's error; the destination's table is then as it was.
    // False, with the holder named, when another administrator is carrying
    // rows into the same table.
    bool Transfer(const QString& table);

private:
    void Say(const QString& text) const;
    void Run(const QString& statement);
    bool DestinationHas(const QString& table);
};
