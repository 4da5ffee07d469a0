#include "tests/e2e/wagebook/placecard.h"

// The administrator's step in Wagebook that the plays of his day and of the
// accounting month start in a process of its own (hence disabled in any
// other run): the place's RUZ and users set on its card, as the play names
// them.
TEST_F(DISABLED_AdministratorsPlaceCard, sets_the_places_ruz_and_users_on_its_card)
{
    const QString ruz = qEnvironmentVariable(kRuzVariable);
    const QStringList users = qEnvironmentVariable(kUsersVariable).split(u'\n', Qt::SkipEmptyParts);
    const QStringList ticked = SetUpThePlace(ruz, users);
    for (const QString& user : users)
        EXPECT_TRUE(ticked.contains(user)) << user.toStdString();
}
