#pragma once

class TLwDataSet;
class TMTable;

// Makes the table a copy of the rows of a dataset: one data field per column
// (kinds the table cannot hold become text; repeated names get "_2", "_3"
// …, the column's own name staying its label), then every row in order. The
// table is closed first and left open on its first row, read-only.
void CopyRowsToMTable(const TLwDataSet& rows, TMTable& table);
