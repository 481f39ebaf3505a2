#include "support/EditFixture.h"
