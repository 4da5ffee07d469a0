#pragma once

#include <QString>
#include <QStringList>

class TLwQuery;

// The sums and groups of the postings the postings list lets through. The
// postings are read as BUHPROV Prv with the joins the list's conditions
// need (joins) and its condition (where, without the word WHERE).

// The working table of the debit and credit sums per account: rows
// (no, Path, Name, SumDeb, SumCre), no 1 an account with analytics, 2 an
// account cut to its first two parts, 10 the total "ИТОГО". By analytics
// every account of the postings is a row; otherwise an account of three
// parts or more counts into its first two parts. Filled into a temporary
// table of the session; DropPostingSums removes it (also after a failure).
extern const QString kPostingSumsTable;
void FillPostingSums(TLwQuery& query, const QString& joins, const QString& where, bool byAnalytics);
void DropPostingSums(TLwQuery& query);

// The postings grouped by document, accounts, journal, КБК, КОСГУ, sources
// of financing, budget and branches, with their sum; groups of a zero sum
// are left out.
QStringList GroupedPostingsSql(const QString& joins, const QString& where);
