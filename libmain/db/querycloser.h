#pragma once

#include "libmain/db/lwquery.h"

// Closes the query when the scope ends, whatever way it ends.
class TQueryCloser {
public:
    explicit TQueryCloser(TLwQuery& query) : query_(query) {}
    ~TQueryCloser() { query_.Close(); }
    TQueryCloser(const TQueryCloser&) = delete;
    TQueryCloser& operator=(const TQueryCloser&) = delete;

private:
    TLwQuery& query_;
};
