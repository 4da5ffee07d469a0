#include "libmain/version.h"
