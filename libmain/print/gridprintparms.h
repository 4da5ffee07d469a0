#pragma once

#include <QString>

// How a grid is printed: the title, what the page looks like and how the
// columns are fitted onto it. Margins are in millimetres.
struct TGridPrintParms {
    // The printout's title; empty: the window's print caption.
    QString Caption;
    // The filter's description goes under the title.
    bool FilterInTitle = false;
    // The title in a larger type, taking twice the height.
    bool LargeCaption = false;
    // Space under the title, in millimetres.
    int CaptionBottomMargin = 0;
    // On: the columns keep their widths and what passes the page's right
    // edge is cut off. Off: wider columns are narrowed together to fit.
    bool CutColumns = false;
    // Lines between the cells: 1 under each row, 2 between the columns,
    // 3 both, 0 none.
    int DrawType = 1;
    bool Totals = true;
    bool Landscape = false;
    int LeftMargin = 10;
    int TopMargin = 10;
    int RightMargin = 10;
    int BottomMargin = 10;

    // Read and written under the section of the program settings (mirrored
    // into the database); nothing happens while there are none.
    void LoadFromSettings(const QString& section);
    void SaveToSettings(const QString& section) const;

    // What a table window prints with before its own settings are read:
    // landscape, columns cut at the edge, lines both ways, no totals.
    static TGridPrintParms ForTables();
    // The user's own defaults for every table ("Параметры печати таблиц"):
    // read over what the parameters hold, and written whole.
    void LoadDefaults();
    void SaveAsDefaults() const;
};
