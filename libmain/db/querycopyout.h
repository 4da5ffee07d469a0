#pragma once

#include <functional>

class PgCopyOutRow;
class TLwQuery;

// Runs the query's text of "COPY (…) TO STDOUT" statements and passes each
// row to onRow as the server sends it (PgConnection::ExecCopyOut), with the
// number of its copy in the text: the query stays closed and holds none of
// them. The text is counted and watched as any statement of the query is.
// The text is sent as written: it takes no parameters. Throws
// EQueryException.
void ReadCopyOut(TLwQuery& query, const std::function<void(int copy, PgCopyOutRow& row)>& onRow);
