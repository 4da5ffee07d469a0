#pragma once

// Registers the payroll's own reference books (numbers, names, captions and
// classes): calculation places, ranks, services and employee categories, the
// additional characteristics, the address classifier and the book of the
// users' own books.
// Once per program, before any session.
void RegisterPayrollRefs();
