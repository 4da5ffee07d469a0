#pragma once

#include <functional>

class TLwQuery;

// Runs the query's text of "COPY (…) TO STDOUT" statements and passes each
// row to onLine as the server sends it, the line unsplit
// (PgConnection::ExecCopyOutLines; PgCopyOutRow::Split makes a row of it),
// with the number of its copy in the text: the query stays closed and holds
// none of them. The text is counted and watched as any statement of the
// query is. The text is sent as written: it takes no parameters. Throws
// EQueryException.
void ReadCopyOutLines(TLwQuery& query, const std::function<void(int copy, char* line, int size)>& onLine);
