#include "app/harness.h"
