// Fixture files written by the tests themselves.
#include "tests/common/fixtures.h"
