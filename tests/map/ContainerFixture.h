#include "support/ContainerFixture.h"
