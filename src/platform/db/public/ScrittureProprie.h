#pragma once

#include "platform/db/core/ScrittureProprie.h"
