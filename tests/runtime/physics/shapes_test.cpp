#include "physics_fixture.h"
