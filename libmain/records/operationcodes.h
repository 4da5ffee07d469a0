#pragma once

// Operation codes of list windows; a record card's mode is one of 1, 2, 3, 4
// and 8. The logic that a card or a list calls (a posting's editor, a
// settings row written in a mode) takes them too, so they live apart from
// the windows.
enum TListOperation : int {
    kOpNone = 0,
    kOpAdd = 1,
    kOpChange = 2,
    kOpDelete = 3,
    kOpView = 4,
    kOpSelect = 5,
    kOpPrint = 6,
    kOpPrint2 = 7,
    kOpCopy = 8,
    kOpFilter = 9,
    kOpSort = 10,
    kOpRefresh = 13,
    kOpExport = 14,
    kOpImport = 15,
};
