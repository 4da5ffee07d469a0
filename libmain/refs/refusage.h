#pragma once

class TCustomRef;
class TTableRec;

// Shows where the record of the book is used (the rows of the tables that
// LwDepend lists holding its key; only the first of each with onlyFirst) and
// answers true; false when no use was found. A book without dependencies
// says so and answers true: nothing shows its entries unused.
bool ShowUsage(TCustomRef& book, TTableRec& rec, bool onlyFirst);
