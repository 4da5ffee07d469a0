#pragma once

// Registers the common books that every program shares (subdivisions,
// employees, materially responsible persons, address books, legal
// entities, banks, countries, treasury bodies, budget recipients, railways,
// users, budgets, budget classification codes) with their classes. Once per
// program, before any session.
void RegisterCommonBooks();
