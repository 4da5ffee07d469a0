#pragma once

// Registers the payroll's own reference books (numbers, names, captions and
// classes): calculation places, ranks, services and employee categories, the
// additional characteristics and the address classifier.
// Once per program, before any session.
void RegisterPayrollRefs();
