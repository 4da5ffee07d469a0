#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct TSqlItem;

// The SQL script files the monitor saves. Lines end with CR LF; the text is
// in code page 1251, or in the DOS page 866 with dos.

// One record: a failed one starts with "/*Ошибка", its error text and "*/";
// then its shown text.
QByteArray SqlItemFile(const TSqlItem& item, bool dos);
// Records in order, each after an empty line: the error block as above, the
// shown text, and "GO" with insertGO.
QByteArray SqlItemsFile(const QList<const TSqlItem*>& items, bool insertGO, bool dos);

// Creates the file anew with the bytes; false with the reason in error.
bool WriteSqlFile(const QString& path, const QByteArray& bytes, QString& error);
