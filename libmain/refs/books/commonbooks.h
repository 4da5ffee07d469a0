#pragma once

// Registers the common books that every program shares (subdivisions,
// employees, materially responsible persons) with their classes. Once per
// program, before any session.
void RegisterCommonBooks();
