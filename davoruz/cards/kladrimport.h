#pragma once

#include <QString>

// The import of the state address classifier from its three dBase files into
// LwKlAdr (regions, districts, cities, settlements, streets) and LwKlAdrHome
// (houses). Objects are matched by their classifier code and keep their IDs
// (names, indexes and tax offices are updated); new objects get new IDs and
// their parents' IDs, found by their own codes (so a file may hold several
// regions); the houses are replaced as a whole. Only records whose actuality
// mark is "00" are taken. The files are streamed, in the code page their
// header names (866 when it names none), so a region's million houses never
// sit in memory; the rows reach the server through COPY, never as SQL text.
//
// The whole import is one transaction under a lock of the classifier: an
// error, a broken file or a stop asked in the wait window leaves the
// classifier as it was, and a second user's import waits and then matches
// the first one's rows.
class TKladrImport {
public:
    // The main file of regions to settlements, the streets file and the
    // houses file; an empty streets or houses name leaves that part out (the
    // houses then stay).
    QString MainFile;
    QString StreetFile;
    QString HomeFile;

    // Runs the import; false with Error set when nothing was changed.
    bool Run();
    // The reason of a failed run, for the user (names the file and the record).
    QString Error;

    // Counts of the last run.
    int Added = 0;
    int Updated = 0;
    int Houses = 0;

    // The level of a code: 5 with a street part, else 4, 3, 2 for a settlement,
    // city, district part other than "000", 1 for a region part other than
    // "00", else 255.
    static int CodeLevel(const QString& code, bool withStreet);
};
