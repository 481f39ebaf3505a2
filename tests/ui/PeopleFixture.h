#include "support/PeopleFixture.h"
