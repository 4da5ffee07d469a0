#pragma once

#include <QString>

class TLwQuery;

// Material cards (UmcCard, with their definitions umccarddef and movements
// UmcLsn, tables of the material module that may share the database) that
// became equal, typically after an account was replaced by another, are
// merged into the card with the smallest key: the movements of the others
// point to it, it carries the group's quantities and sums and the earliest
// remaining-balance date, and the others are deleted, in one transaction
// (joining the caller's). Cards are equal when their definition,
// nomenclature, responsible person, store, RUZ, budget, КБК (none = empty),
// account, package and package unit (to two decimals) are, and — unless the
// definition costs by the average (costing kind 2, whose merged price is the
// group's sum over its quantity, to two decimals) — their price is (to two
// decimals). cond is an SQL condition on the cards (alias "Card"), extraFrom
// joins what it needs; both may be empty. Does nothing without the tables.
void MergeDupMatCards(TLwQuery& query, const QString& cond = QString(), const QString& extraFrom = QString());
