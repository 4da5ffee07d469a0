#pragma once

#include <QString>

// Loads budget classification codes from the dBase file the finance
// authorities publish (fields Name, Glava, PodRazdel, Statia, Vid; text in
// the DOS code page, or the Windows page with windowsFormat). A record with
// a kind (Vid) becomes a code valid from 1 January of the current year; a
// code already kept is left alone except that a closed one is reopened.
//
// The load is one transaction of the current database: a refused file, a
// damaged one or a failure of the server leaves the codes as they were and
// says why; only a load that went through says "Загрузка закончена".
// Answers whether the codes were loaded.
bool LoadCbcFile(const QString& fileName, bool windowsFormat);
