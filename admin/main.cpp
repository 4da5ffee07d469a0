#include "libmain/forms/programstart.h"

int main(int argc, char** argv)
{
    return RunOnDefaultDatabase(argc, argv, QStringLiteral("gatehouse"), QStringLiteral("Gatehouse"));
}
