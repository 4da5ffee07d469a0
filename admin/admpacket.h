#pragma once

#include <QString>
#include <QStringList>

// A service packet: SQL text handed to administrators, with table blocks
// whose value lines become INSERT statements. A block opens with a line
// "<#table columns>" (at the first character, ">" last), holds one line of
// SQL values per row and closes with "</table>" (letter case aside). Inside
// a block a line "GO" passes unchanged; every other line outside a block
// passes unchanged. A header without a column list gives INSERTs without
// one. Values are copied as they stand: the packet is SQL its author wrote,
// which the administrator reviews in the console before running it.
QStringList ParseServicePacketLines(const QStringList& lines);

// Reads the file (code page 1251 or UTF-8, lines ending in CR LF or LF) and
// converts it. Throws Exception when the file cannot be read.
QStringList ParseServicePacket(const QString& fileName);
