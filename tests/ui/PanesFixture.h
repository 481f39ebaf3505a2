#include "support/PanesFixture.h"
