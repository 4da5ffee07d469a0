#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Saved reports: what a list showed, kept as two files in the saved-reports
// folder under a number N: the label file "Rpt<N>.Lbl" (an ini file: the
// name, the print caption and, per saved field, its caption, whether it is
// shown and its alignment) and the data file "Rpt<N>." + RecordsetFileExt()
// (the rows, fields "f0", "f1", ... in the saved order).

// The saved-reports folder of this run; empty until first needed.
QString SavedReportsDir();
void SetSavedReportsDir(const QString& folder);
// Makes the folder known: key "ReportsDir" of section "Boot" of the program
// settings, else the folder of the program settings' file, else the
// program's data folder.
void InitSavedReportsDir();

QString ReportLabelFile(const QString& folder, int number);
QString ReportDataFile(const QString& folder, int number);
// The number in a label file's name ("Rpt12.Lbl" → 12); -1 when the
// characters after "Rpt" and before the first "." are not one.
int ParseReportNumber(const QString& fileName);

struct TSavedReport {
    int Number = -1;
    QString Caption;
};
// The reports of a folder by the label files found, in name order.
QList<TSavedReport> ListSavedReports(const QString& folder);

// What saving or opening under a name comes to: the number of the report of
// that name (the name trimmed, case kept) and whether there is one; with
// none, the largest number listed + 1 (0 for an empty list).
struct TReportMatch {
    int Number = 0;
    bool Exists = false;
};
TReportMatch MatchReportName(const QList<TSavedReport>& reports, const QString& name);

// Deletes both files of a report; answers the files that could not be
// deleted (a missing file is no failure).
QStringList DeleteReportFiles(const QString& folder, int number);

// The contents of a label file.
struct TReportLabels {
    QString Caption;
    QString PrintHeader;
    QStringList Labels;
    QList<bool> Visible;
    QList<int> Alignment; // 0 left, 1 right, 2 centre
};
void WriteReportLabels(const QString& path, const TReportLabels& labels);
TReportLabels ReadReportLabels(const QString& path);
