#pragma once

#include <QList>

// Registers the numbers, names and captions of the common reference books
// in the program's registry, in a fixed order. The program start calls it
// once; a second call fails on the first number, as any repeated number does.
void RegisterCommonRefs();

// The numbers RegisterCommonRefs registers, in its order.
QList<int> CommonRefNumbers();

// The common books kept in the shared table "reference" that the plain
// book class serves (streets, cities, districts, attachments, precious
// metals), in the order the main windows offer them; 0 separates groups.
QList<int> PlainCommonRefNumbers();
// Attaches the plain book class to those numbers; after RegisterCommonRefs.
void AttachCommonRefClasses();
