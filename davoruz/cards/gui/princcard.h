#pragma once

namespace davoruz {

// The printed tax cards on the page recorder, each one document: the
// income-tax card "Форма 1-НДФЛ" (pages 1 to 5, each section's further
// sheets after it) and the individual card of the unified social tax. True
// when every page was recorded; a failure is told to the user.
bool PrintIncCard(int cardKey, bool preview = true);
bool PrintEsnCard(int cardKey, bool preview = true);

} // namespace davoruz
