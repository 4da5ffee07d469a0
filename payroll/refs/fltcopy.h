#pragma once

class TFltSelect;

// Gives target the codes chosen in source (all of a multiple choice), and
// source's on or off. The target is then not restored from a saved filter,
// and while on the user cannot change it: a window opened for the choice of
// another keeps to it.
void CopyFltSelection(TFltSelect& source, TFltSelect& target);
